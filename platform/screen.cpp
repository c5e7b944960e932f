// The one screen model both backends share. It lives apart from the video
// services so that those and the kernel services each lean on it without
// leaning on each other.
#include "platform/screen.h"

namespace {

ScreenModel g_model;

}  // namespace

ScreenModel& PlatScreen() { return g_model; }
