#include "app/scene_graph_backend.h"

#include "api/logger.h"

#include <QOffscreenSurface>
#include <QOpenGLContext>
#include <QOpenGLFunctions>
#include <QQuickWindow>
#include <QSGRendererInterface>

namespace zv {

bool isSoftwareOpenGlRenderer(const QString &renderer) {
    for (const char *software :
         {"llvmpipe", "softpipe", "swrast", "SWR", "GDI Generic", "Software Rasterizer"}) {
        if (renderer.contains(QLatin1String(software), Qt::CaseInsensitive)) {
            return true;
        }
    }
    return false;
}

void chooseSceneGraphBackend() {
    if (qEnvironmentVariableIsSet("QT_QUICK_BACKEND") ||
        qEnvironmentVariableIsSet("QSG_RHI_BACKEND")) {
        return;
    }
    QOpenGLContext context;
    QOffscreenSurface surface;
    surface.create();
    if (!context.create() || !context.makeCurrent(&surface)) {
        return;
    }
    const auto *name =
        reinterpret_cast<const char *>(context.functions()->glGetString(GL_RENDERER));
    const QString renderer = name ? QString::fromLatin1(name) : QString();
    context.doneCurrent();
    if (isSoftwareOpenGlRenderer(renderer)) {
        Logger::instance().info(QStringLiteral("OpenGL runs on the processor (") + renderer +
                                QStringLiteral("), drawing with the software renderer"));
        QQuickWindow::setGraphicsApi(QSGRendererInterface::Software);
    }
}

} // namespace zv
