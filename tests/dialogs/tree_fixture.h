// A temporary directory tree for the picker and directory-service tests.
#pragma once
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <string>

#include <gtest/gtest.h>

class TempTree {
public:
    TempTree() {
        char name[] = "/tmp/quib-dialogs-XXXXXX";
        const char* made = mkdtemp(name);
        EXPECT_NE(made, nullptr);
        root_ = made ? made : "";
    }
    ~TempTree() {
        std::error_code ec;
        if (!root_.empty()) std::filesystem::remove_all(root_, ec);
    }
    TempTree(const TempTree&) = delete;
    TempTree& operator=(const TempTree&) = delete;

    const std::string& Root() const { return root_; }
    // The root relative to '/', as the directory services give it, with a
    // trailing separator.
    std::string Relative() const { return root_.substr(1) + "/"; }
    std::string Path(const std::string& rel) const { return root_ + "/" + rel; }

    void Dir(const std::string& rel) const {
        EXPECT_EQ(mkdir(Path(rel).c_str(), 0755), 0) << rel;
    }
    // A file of `size` bytes last written at the given local time.
    void File(const std::string& rel, size_t size = 0, int year = 2001, int month = 2,
              int day = 3, int hour = 4, int minute = 5) const {
        std::string p = Path(rel);
        int fd = open(p.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        ASSERT_GE(fd, 0) << rel;
        if (size) {
            EXPECT_EQ(ftruncate(fd, off_t(size)), 0);
        }
        close(fd);
        struct tm tm {};
        tm.tm_year = year - 1900;
        tm.tm_mon = month - 1;
        tm.tm_mday = day;
        tm.tm_hour = hour;
        tm.tm_min = minute;
        tm.tm_isdst = -1;
        struct timespec times[2];
        times[0].tv_sec = times[1].tv_sec = mktime(&tm);
        times[0].tv_nsec = times[1].tv_nsec = 0;
        EXPECT_EQ(utimensat(AT_FDCWD, p.c_str(), times, 0), 0);
    }

private:
    std::string root_;
};
