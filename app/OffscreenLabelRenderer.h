#pragma once
// The renderer `zenolt label` hands its job to: the report renderer under a QGuiApplication on the
// offscreen platform, which needs fonts but no display. Made only for a label: no other command
// starts Qt.

#include "app/CommandLine.h"

namespace zenolt {

// argc and argv are the program's, passed on to QGuiApplication.
LabelRenderer OffscreenLabelRenderer(int argc, char** argv);

}  // namespace zenolt
