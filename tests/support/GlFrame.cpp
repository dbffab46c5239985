/*
 * Helps tests open GLFW windows and OpenGL contexts, then read rendered pixels back for checks.
 * Both openers start the display through a swappable start function, retried with growing delays.
 * CaptureFrame copies the framebuffer into a buffer shared by the whole file, and At and IsColour
 * read from it. So a test renders, calls CaptureFrame, then queries pixels; ClearToBlack or
 * ForgetFrame drops the capture.
 */
#include "GlFrame.h"

#include <glad/gl.h>
#include <GLFW/glfw3.h>

#include <chrono>
#include <cstdlib>
#include <thread>
#include <vector>

#include "graphics/Window.h"

namespace testsupport {

namespace {

std::vector<unsigned char> captured;
int capturedWidth = 0;
int capturedHeight = 0;

} // namespace

void CaptureFrame()
{
    capturedWidth = WindowWidth;
    capturedHeight = WindowHeight;
    // Four bytes per pixel (RGBA), zero-filled, sized from the window dimensions at capture time.
    captured.assign(static_cast<std::size_t>(capturedWidth) * static_cast<std::size_t>(capturedHeight) * 4, 0);
    // Rows come back with no padding, matching the width*4 stride that At assumes.
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    glReadPixels(0, 0, capturedWidth, capturedHeight, GL_RGBA, GL_UNSIGNED_BYTE, captured.data());
}

void ForgetFrame()
{
    captured.clear();
}

void ClearToBlack()
{
    glClearColor(0.0f, 0.0f, 0.0f, 1.0f);
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT | GL_STENCIL_BUFFER_BIT);
    ForgetFrame();
}

bool HaveFrame()
{
    return !captured.empty();
}

Pixel At(int x, int y)
{
    Pixel p;
    // glReadPixels stores the bottom row first, so y is flipped: with height 600, y=0 maps to
    // buffer row 599. Any y at or past the height gives a negative row and is rejected.
    const int row = capturedHeight - 1 - y;
    if (captured.empty() || x < 0 || y < 0 || x >= capturedWidth || row < 0)
        return p;
    const std::size_t i =
        (static_cast<std::size_t>(row) * static_cast<std::size_t>(capturedWidth) + static_cast<std::size_t>(x)) * 4;
    p.r = captured[i];
    p.g = captured[i + 1];
    p.b = captured[i + 2];
    return p;
}

::testing::AssertionResult IsColour(Pixel p, int r, int g, int b, int tolerance)
{
    // Each channel may differ by up to tolerance, so 250 against 255 with tolerance 5 passes.
    if (std::abs(p.r - r) <= tolerance && std::abs(p.g - g) <= tolerance && std::abs(p.b - b) <= tolerance)
        return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << "pixel " << p << " is not (" << r << ", " << g << ", " << b << ")";
}

namespace {

bool StartGlfw()
{
    return glfwInit() == GLFW_TRUE;
}

DisplayStart startDisplay = &StartGlfw;

// Starts GLFW, retried a few times (a loaded X server may refuse a connection): a start that fails
// is seen here, quietly, and never reaches the window, whose own failure is an assertion that ends
// the trace log.
bool StartDisplay()
{
    // After each failure it waits 250, 500, … 2000 ms, about 9 s in total before giving up.
    for (int attempt = 0; attempt < 8; ++attempt) {
        if (startDisplay())
            return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(250 * (attempt + 1)));
    }
    return false;
}

} // namespace

DisplayStart SetDisplayStart(DisplayStart start)
{
    const DisplayStart previous = startDisplay;
    // A null argument restores the GLFW starter; the previous starter is returned so the caller
    // can put it back.
    startDisplay = start ? start : &StartGlfw;
    return previous;
}

Window* OpenWindow()
{
    for (int attempt = 0; attempt < 4; ++attempt) {
        if (!StartDisplay())
            return nullptr;
        // The caller owns the returned Window and must delete it.
        Window* window = new Window();
        if (window->IsReady())
            return window;
        delete window;
        std::this_thread::sleep_for(std::chrono::milliseconds(250));
    }
    return nullptr;
}

GLFWwindow* OpenGlWindow(int width, int height, const char* title, bool visible)
{
    if (!StartDisplay())
        return nullptr;
    glfwWindowHint(GLFW_CONTEXT_VERSION_MAJOR, 3);
    glfwWindowHint(GLFW_CONTEXT_VERSION_MINOR, 3);
    glfwWindowHint(GLFW_OPENGL_PROFILE, GLFW_OPENGL_CORE_PROFILE);
    glfwWindowHint(GLFW_OPENGL_FORWARD_COMPAT, GLFW_TRUE);
    glfwWindowHint(GLFW_STENCIL_BITS, 8);
    glfwWindowHint(GLFW_VISIBLE, visible ? GLFW_TRUE : GLFW_FALSE);
    GLFWwindow* window = glfwCreateWindow(width, height, title, nullptr, nullptr);
    if (!window)
        return nullptr;
    // The context must be current before gladLoadGL can resolve GL functions.
    glfwMakeContextCurrent(window);
    if (gladLoadGL(glfwGetProcAddress) == 0) {
        glfwDestroyWindow(window);
        return nullptr;
    }
    return window;
}

} // namespace testsupport
