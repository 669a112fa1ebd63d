/*
 * Checks, with a table of renderer names, which OpenGL renderers count as drawing on the
 * processor.
 */
#include "app/scene_graph_backend.h"

#include <gtest/gtest.h>

namespace zv {
namespace {

TEST(SceneGraphBackendTest, RasterizersOnTheProcessorAreKnownByTheirRendererNames) {
    struct Case {
        const char *renderer;
        bool software;
    };
    // The AMD row names LLVM just as the llvmpipe row does, yet it is a graphics card, so that
    // word alone must not decide. An empty name counts as hardware.
    const Case cases[] = {
        {"llvmpipe (LLVM 15.0.6, 256 bits)", true},
        {"softpipe", true},
        {"Software Rasterizer", true},
        {"GDI Generic", true},
        {"Gallium 0.4 on SWR", true},
        {"Mesa Intel(R) UHD Graphics 620 (KBL GT2)", false},
        {"NVIDIA GeForce RTX 3060/PCIe/SSE2", false},
        {"AMD Radeon RX 6600 (navi23, LLVM 15.0.6, DRM 3.49, 6.1.0-18-amd64)", false},
        {"", false},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.renderer);
        EXPECT_EQ(isSoftwareOpenGlRenderer(QString::fromLatin1(c.renderer)), c.software);
    }
}

} // namespace
} // namespace zv
