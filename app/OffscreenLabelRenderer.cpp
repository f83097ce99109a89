/*
 * Returns a closure that runs each label job inside its own QGuiApplication, choosing the
 * offscreen platform unless QT_QPA_PLATFORM is already set.
 */
#include "app/OffscreenLabelRenderer.h"

#include <QGuiApplication>

#include "labels/LabelCommand.h"

namespace zenolt {

LabelRenderer OffscreenLabelRenderer(int argc, char** argv) {
    // The lambda is mutable because QGuiApplication takes argc by reference.
    return [argc, argv](const labels::LabelJob& job, const labels::LabelDisks& disks,
                        std::ostream& err) mutable {
        // The renderer needs fonts, not a display.
        if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
        QGuiApplication app(argc, argv);
        return labels::RunLabelJob(job, disks, err);
    };
}

}  // namespace zenolt
