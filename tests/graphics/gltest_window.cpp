// The window under Xvfb: start values, callbacks, the draw layers and the frame render, read back as
// pixels just before the buffers are swapped.
#include <gtest/gtest.h>

#include <glad/gl.h>
#include <GLFW/glfw3.h>

#include <cmath>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "core/Engine.h"
#include "app/GameLoop.h"
#include "graphics/Font.h"
#include "GlFrame.h"
#include "core/ISystem.h"
#include "core/Matrix4f.h"
#include "core/Message.h"
#include "graphics/GraphicsLibrary.h"
#include "graphics/InputManager.h"
#include "graphics/Mesh.h"
#include "MessageRecorder.h"
#include "core/Trace.h"
#include "core/Vector4f.h"
#include "graphics/Window.h"
#include "ui/WidgetInput.h"
#include "world/Scene.h"
#include "world/SceneSystem.h"

using namespace testsupport;

namespace {

// Builds a draw command for a mesh placed at (x, y) and scaled evenly in x and y. The model matrix
// is Translation * Scale, so the scale is applied first and the translation does not grow with it.
// The 16 floats are copied into the command's own array. Alpha defaults to 1 because a command
// with alpha 0 is not drawn.
DrawCommand Quad(Mesh* mesh, float x, float y, float scale, float r, float g, float b, float a = 1.0f)
{
    DrawCommand command;
    command.name = "TestQuad";
    command.mesh = mesh;
    command.drawMode = DRAW_FACES;
    const Matrix4f model = Matrix4f::Translation(x, y, 0.0f) * Matrix4f::Scale(scale, scale, 1.0f);
    for (int i = 0; i < 16; ++i)
        command.model[i] = model.m[i];
    command.color[0] = r;
    command.color[1] = g;
    command.color[2] = b;
    command.color[3] = a;
    return command;
}

// Each test gets a freshly opened window and skips when there is no X display. While a test runs,
// every finished frame is read back through CaptureFrame, so tests can inspect pixels with
// HaveFrame and At.
class WindowTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        if (!HaveDisplay())
            GTEST_SKIP() << "no X display";
        // The fog and pause-menu hooks are saved before the window opens. The flag makes TearDown
        // restore them only when they were actually saved, which matters when SetUp skipped early.
        savedFog = WindowDrawFogHook;
        savedMenu = WindowOpenPauseMenuHook;
        hooksSaved = true;
        window = OpenWindow();
        ASSERT_NE(window, nullptr);
        // With no fog hook, nothing is drawn over the layers, so the pixels show only the queued
        // commands.
        WindowDrawFogHook = nullptr;
        // The frame-done hook is not saved; TearDown simply sets it back to nullptr.
        WindowFrameDoneHook = CaptureFrame;
        // Drops any frame captured earlier, so HaveFrame reports only frames rendered by this
        // test.
        ForgetFrame();
    }
    void TearDown() override
    {
        if (hooksSaved) {
            WindowFrameDoneHook = nullptr;
            WindowDrawFogHook = savedFog;
            WindowOpenPauseMenuHook = savedMenu;
        }
        delete window;
        window = nullptr;
    }

    // Clears to black and renders what is queued.
    void RenderFrame()
    {
        // Clearing to black first is what lets tests expect 0,0,0 wherever no command covers a
        // pixel.
        ClearToBlack();
        window->Render();
        // Fails if Render never reached the frame-done hook. As an ASSERT inside a helper it
        // returns only from this helper, not from the test.
        ASSERT_TRUE(HaveFrame());
    }

    Mesh* FlatQuad()
    {
        // EXPECT rather than ASSERT, so a missing mesh is reported and the test goes on with
        // nullptr.
        Mesh* mesh = GraphicsLibrary::GetMesh("empty_mesh");
        EXPECT_NE(mesh, nullptr);
        return mesh;
    }

    Window* window = nullptr;
    void (*savedFog)() = nullptr;
    void (*savedMenu)() = nullptr;
    bool hooksSaved = false;
};

// A new window opens fullscreen at 1920 x 1080 with one camera and one viewport. It has 11 draw
// layers and 11 text layers. AspectMatrix[0] is height over width, 1080 / 1920 = 0.5625.
TEST_F(WindowTest, StartValues)
{
    EXPECT_EQ(CurrentWindow, window);
    EXPECT_EQ(WindowWidth, 1920);
    EXPECT_EQ(WindowHeight, 1080);
    EXPECT_EQ(window->fullscreen, 1);
    EXPECT_TRUE(IsFullscreen());
    EXPECT_EQ(window->globalAlpha, 1.0f);
    EXPECT_EQ(window->focused, 1);
    EXPECT_EQ(window->clearColor[0], 0.0f);
    EXPECT_EQ(window->clearColor[1], 0.0f);
    EXPECT_EQ(window->clearColor[2], 0.0f);
    EXPECT_EQ(window->clearColor[3], 1.0f);
    ASSERT_EQ(CameraList.size(), 1u);
    EXPECT_EQ(CameraList[0].zoom, 0.0f);
    EXPECT_EQ(CameraList[0].viewport[2], 1920.0f);
    EXPECT_EQ(CameraList[0].viewport[3], 1080.0f);
    ASSERT_EQ(ViewportList.size(), 1u);
    EXPECT_EQ(ViewportList[0].x, 0.0f);
    EXPECT_EQ(ViewportList[0].y, 0.0f);
    EXPECT_EQ(ViewportList[0].width, 1920.0f);
    EXPECT_EQ(ViewportList[0].height, 1080.0f);
    EXPECT_FLOAT_EQ(AspectMatrix[0], 1080.0f / 1920.0f);
    EXPECT_EQ(AspectMatrix[5], 1.0f);
    EXPECT_EQ(window->layers.size(), 11u);
    EXPECT_EQ(window->textLayers.size(), 11u);
    EXPECT_NE(window->graphicsLibrary, nullptr);
    EXPECT_EQ(GraphicsLibraryInstance, window->graphicsLibrary);
    int stencilBits = 0;
    // The fog stamp tests rely on a stencil buffer, so at least 8 stencil bits are required.
    glGetFramebufferAttachmentParameteriv(GL_FRAMEBUFFER, GL_STENCIL, GL_FRAMEBUFFER_ATTACHMENT_STENCIL_SIZE,
                                          &stencilBits);
    EXPECT_GE(stencilBits, 8);
    // Only checks that GL_VERSION is not null, mapping the result to "ok" so it can be compared as
    // a string.
    EXPECT_STREQ(reinterpret_cast<const char*>(glGetString(GL_VERSION)) != nullptr ? "ok" : "", "ok");
}

// TearDown later deletes the nullptr left here, which does nothing.
TEST_F(WindowTest, DestructionClearsTheGlobals)
{
    delete window;
    window = nullptr;
    EXPECT_EQ(CurrentWindow, nullptr);
    EXPECT_EQ(GraphicsLibraryInstance, nullptr);
    EXPECT_TRUE(CameraList.empty());
    EXPECT_TRUE(ViewportList.empty());
    // Without a window the switches and setters do nothing.
    SetFullscreen();
    SetWindowed();
    SetGlobalAlpha(0.5f);
    EXPECT_FALSE(IsFullscreen());
}

// At 800 x 600 the widest 16:9 band is 800 wide and 800 * 9 / 16 = 450 tall, centred at y = (600 -
// 450) / 2 = 75. AspectMatrix[0] stays 9 / 16 = 0.5625 rather than becoming 600 / 800.
TEST_F(WindowTest, FramebufferSizeUpdatesViewportCameraAndAspect)
{
    ::testing::internal::CaptureStdout();
    FramebufferSizeCallback(window->window, 800, 600);
    const std::string out = ::testing::internal::GetCapturedStdout();
    EXPECT_NE(out.find("Window Dimensions: (800, 600)"), std::string::npos) << out;
    // The interface keeps the picture's 16:9 aspect; the picture is the widest 16:9 band of the window.
    EXPECT_NE(out.find("Aspect:\n 0.562      0      0      0 \n"), std::string::npos) << out;
    EXPECT_EQ(WindowWidth, 800);
    EXPECT_EQ(WindowHeight, 600);
    ASSERT_EQ(ViewportList.size(), 1u);
    EXPECT_EQ(ViewportList[0].width, 800.0f);
    EXPECT_EQ(CameraList[0].viewport[2], 800.0f);
    EXPECT_EQ(CameraList[0].viewport[3], 600.0f);
    EXPECT_FLOAT_EQ(AspectMatrix[0], 0.5625f);
    const Viewport picture = PictureRect();
    EXPECT_EQ(picture.x, 0.0f);
    EXPECT_EQ(picture.y, 75.0f);
    EXPECT_EQ(picture.width, 800.0f);
    EXPECT_EQ(picture.height, 450.0f);
}

// Worked cases. 1280 x 1024 gives a 720-tall band at y = (1024 - 720) / 2 = 152. 1920 x 1200 gives
// a 1080-tall band at y = 60. 2560 x 1080 gives 1080 * 16 / 9 = 1920 wide at x = (2560 - 1920) / 2
// = 320.
TEST_F(WindowTest, TheMousePointsIntoThePictureBetweenItsBars)
{
    // Bars above and below (5:4, 16:10) and beside (21:9): the mouse on the picture's corners and
    // centre points at the same places of the interface as in a 16:9 window.
    auto keys = std::make_shared<ScriptedKeySource>();
    InputManager input(keys);
    input.Init();
    struct Case { int width, height; Viewport picture; };
    for (const Case& c : {Case{1280, 1024, {0.0f, 152.0f, 1280.0f, 720.0f}}, Case{1920, 1200, {0.0f, 60.0f, 1920.0f, 1080.0f}},
                          Case{2560, 1080, {320.0f, 0.0f, 1920.0f, 1080.0f}}}) {
        SCOPED_TRACE(std::to_string(c.width) + "x" + std::to_string(c.height));
        ::testing::internal::CaptureStdout();
        FramebufferSizeCallback(window->window, c.width, c.height);
        ::testing::internal::GetCapturedStdout();
        const Viewport r = PictureRect();
        EXPECT_EQ(r.x, c.picture.x);
        EXPECT_EQ(r.y, c.picture.y);
        EXPECT_EQ(r.width, c.picture.width);
        EXPECT_EQ(r.height, c.picture.height);
        // Share 0 is the picture's top-left corner and maps to interface (-16/9, 1). Share 1 is
        // the bottom-right corner and maps to (16/9, -1). So interface y grows upwards and x spans
        // 16/9 either side of the centre.
        for (const float share : {0.0f, 0.5f, 1.0f}) {
            keys->SetCursor(c.picture.x + share * c.picture.width, c.picture.y + share * c.picture.height);
            // Update reads the cursor that was just scripted into the key source.
            input.Update(0.0f);
            const widget::Cursor cursor = widget::CursorInInterface();
            EXPECT_NEAR(cursor.x, (2.0f * share - 1.0f) * 16.0f / 9.0f, 1e-4f) << share;
            EXPECT_NEAR(cursor.y, 1.0f - 2.0f * share, 1e-4f) << share;
        }
    }
}

// Counts calls to the pause-menu hook; the callback fixture resets it to zero in every SetUp.
int pauseMenus = 0;
void OpenMenu()
{
    ++pauseMenus;
}

// Adds a global Engine and SceneSystem to the window fixture, because the focus, minimise and
// iconify callbacks consult gEngine and the scene system.
class WindowCallbackTest : public WindowTest {
protected:
    void SetUp() override
    {
        WindowTest::SetUp();
        // When the base skipped, there is no window, so nothing more is built; TearDown's deletes
        // of nullptr are then harmless.
        if (IsSkipped())
            return;
        engine = new Engine();
        gEngine = engine;
        pauseMenus = 0;
        WindowOpenPauseMenuHook = OpenMenu;
        // The window asks the scene system about the current scene: a menu scene (not pausable) with
        // no change pending until a test says otherwise.
        const float alpha = window->globalAlpha;
        ::testing::internal::CaptureStdout();
        scenes = new SceneSystem();
        current = new Scene("MainMenuScene");
        ::testing::internal::GetCapturedStdout();
        scenes->SetFadeAlpha(alpha);
        // Constructing the SceneSystem makes it the global gSceneSystem, and the callbacks reach
        // it through that global.
        ASSERT_EQ(gSceneSystem, scenes);
        scenes->scenes.push_back(current);
        scenes->current = current;
        // Setting next to the same scene as current is what counts as no scene change pending.
        scenes->next = current;
        current->pausable = false;
    }
    void TearDown() override
    {
        // Deleting the scene system also frees current, so only the pointer is cleared afterwards.
        delete scenes;
        scenes = nullptr;
        current = nullptr;
        delete engine;
        gEngine = nullptr;
        WindowTest::TearDown();
    }
    Engine* engine = nullptr;
    SceneSystem* scenes = nullptr; // owns current
    Scene* current = nullptr;
};

TEST_F(WindowCallbackTest, MinimiseInAMenuSceneOnlyResizes)
{
    ::testing::internal::CaptureStdout();
    // A 0 x 0 framebuffer is treated as a minimise.
    FramebufferSizeCallback(window->window, 0, 0);
    const std::string out = ::testing::internal::GetCapturedStdout();
    EXPECT_EQ(out.find("Game paused on minimize"), std::string::npos);
    EXPECT_EQ(engine->paused, 0);
    EXPECT_EQ(pauseMenus, 0);
    EXPECT_EQ(WindowWidth, 0);
    // No division by zero reaches the aspect matrix.
    EXPECT_TRUE(std::isfinite(AspectMatrix[0]));
}

// The second minimise arrives while already paused and still opens the menu, so the count reaches
// 2.
TEST_F(WindowCallbackTest, MinimiseInAPausableScenePausesAndOpensTheMenuEvenWhenPaused)
{
    current->pausable = true;
    ::testing::internal::CaptureStdout();
    FramebufferSizeCallback(window->window, 0, 0);
    FramebufferSizeCallback(window->window, 0, 0);
    const std::string out = ::testing::internal::GetCapturedStdout();
    EXPECT_NE(out.find("Game paused on minimize"), std::string::npos);
    EXPECT_EQ(engine->paused, 1);
    EXPECT_EQ(pauseMenus, 2);
}

TEST_F(WindowCallbackTest, IconifyCountsAsMinimise)
{
    current->pausable = true;
    ::testing::internal::CaptureStdout();
    // Iconify state 0 is a restore and does nothing; only 1 pauses.
    WindowIconifyCallback(window->window, 0);
    EXPECT_EQ(pauseMenus, 0);
    WindowIconifyCallback(window->window, 1);
    const std::string out = ::testing::internal::GetCapturedStdout();
    EXPECT_NE(out.find("Game paused on minimize"), std::string::npos);
    EXPECT_EQ(engine->paused, 1);
    EXPECT_EQ(pauseMenus, 1);
}

TEST_F(WindowCallbackTest, LosingFocusInAPausableScenePausesOnce)
{
    current->pausable = true;
    ::testing::internal::CaptureStdout();
    WindowFocusCallback(window->window, 0);
    EXPECT_EQ(window->focused, 0);
    EXPECT_EQ(engine->paused, 1);
    EXPECT_EQ(pauseMenus, 1);
    // Losing it again while paused opens no second menu.
    WindowFocusCallback(window->window, 0);
    EXPECT_EQ(pauseMenus, 1);
    const std::string out = ::testing::internal::GetCapturedStdout();
    EXPECT_NE(out.find("Changed focus to 0"), std::string::npos) << out;

    // Regaining it with no change of scene pending leaves the game paused.
    ::testing::internal::CaptureStdout();
    WindowFocusCallback(window->window, 1);
    const std::string back = ::testing::internal::GetCapturedStdout();
    EXPECT_EQ(window->focused, 1);
    EXPECT_EQ(engine->paused, 1);
    EXPECT_NE(back.find("Changed focus to 1"), std::string::npos);
    // Without a pending scene change, regaining focus does not unpause in a pausable scene.
    EXPECT_EQ(back.find("Special Unpause"), std::string::npos);
}

TEST_F(WindowCallbackTest, RegainingFocusInAMenuSceneUnpauses)
{
    PauseGame(); // the window has the focus, so this pauses
    ASSERT_EQ(engine->paused, 1);
    ::testing::internal::CaptureStdout();
    WindowFocusCallback(window->window, 1);
    const std::string out = ::testing::internal::GetCapturedStdout();
    EXPECT_NE(out.find("Special Unpause"), std::string::npos);
    EXPECT_EQ(engine->paused, 0);
}

TEST_F(WindowCallbackTest, RegainingFocusWithASceneChangePendingUnpauses)
{
    current->pausable = true;
    // A pending reload counts as a scene change even though next still equals current.
    scenes->reload = true;
    PauseGame();
    ::testing::internal::CaptureStdout();
    WindowFocusCallback(window->window, 1);
    const std::string out = ::testing::internal::GetCapturedStdout();
    EXPECT_NE(out.find("Special Unpause"), std::string::npos);
    EXPECT_EQ(engine->paused, 0);
}

// A menu scene is not pausable, so losing focus neither pauses nor opens the menu.
TEST_F(WindowCallbackTest, LosingFocusInAMenuSceneDoesNotPause)
{
    WindowFocusCallback(window->window, 0);
    EXPECT_EQ(engine->paused, 0);
    EXPECT_EQ(pauseMenus, 0);
}

TEST_F(WindowTest, WindowedAndBackToFullscreen)
{
    ::testing::internal::CaptureStdout();
    // Worked numbers: 0.75 * 1080 = 810 tall and 810 * 16 / 9 = 1440 wide. Centred, that gives x =
    // (1920 - 1440) / 2 = 240 and y = (1080 - 810) / 2 = 135.
    SetWindowed();
    EXPECT_FALSE(IsFullscreen());
    // A 16:9 window three quarters of the screen's height, centred on the screen (1920 x 1080).
    int x = 0, y = 0, width = 0, height = 0;
    glfwGetWindowPos(window->window, &x, &y);
    glfwGetWindowSize(window->window, &width, &height);
    EXPECT_EQ(width, 1440);
    EXPECT_EQ(height, 810);
    EXPECT_EQ(x, 240);
    EXPECT_EQ(y, 135);
    EXPECT_EQ(WindowWidth, 1440);
    EXPECT_EQ(WindowHeight, 810);
    SetFullscreen();
    EXPECT_EQ(WindowWidth, 1920);
    EXPECT_EQ(WindowHeight, 1080);
    const std::string out = ::testing::internal::GetCapturedStdout();
    EXPECT_TRUE(IsFullscreen());
    EXPECT_NE(out.find("Set to Windowed"), std::string::npos);
    EXPECT_NE(out.find("Set to Fullscreen"), std::string::npos);
    // Going back to fullscreen puts the window on the primary monitor again.
    EXPECT_EQ(glfwGetWindowMonitor(window->window), glfwGetPrimaryMonitor());
}

// ---- Frame loop with the real window -----------------------------------------------------------

TEST_F(WindowTest, SetBGColorClearsTheFrameAndReachesNoSystem)
{
    Engine engine;
    // The handler works through the global engine, so it must point at this stack engine and is
    // reset before the engine goes out of scope.
    gEngine = &engine;
    MessageRecorder* recorder = new MessageRecorder();
    engine.AddSystem(recorder);

    // SetBGColor is consumed by the engine itself, which is why the recorder system sees no
    // message.
    Message* message = new Message("SetBGColor", &engine, nullptr, MessageType::Vector);
    message->SetVector(0.2f, 0.4f, 0.6f, 1.0f);
    engine.HandleMessage(message);
    delete message;
    EXPECT_TRUE(recorder->seen.empty());
    EXPECT_FLOAT_EQ(window->clearColor[1], 0.4f);

    GameLoop loop(&engine, window);
    float now = 0.0f;
    // A fake clock that advances 10 ms on every read, so each frame sees time pass.
    loop.clock = [&]() { return now += 0.01f; };
    loop.escapeDown = []() { return false; };
    loop.Start();
    ASSERT_TRUE(loop.Frame());
    ASSERT_TRUE(HaveFrame());
    // 0.2, 0.4 and 0.6 of 255 are 51, 102 and 153, checked with a tolerance of 2 at both the
    // centre and a corner.
    EXPECT_TRUE(IsColour(At(960, 540), 51, 102, 153, 2));
    EXPECT_TRUE(IsColour(At(5, 5), 51, 102, 153, 2));
    gEngine = nullptr;
}

TEST_F(WindowTest, TheFrameThatSeesSlashWithEscapeSkipsTheClear)
{
    Engine engine;
    gEngine = &engine;
    window->clearColor[0] = 0.0f;
    window->clearColor[1] = 1.0f;
    window->clearColor[2] = 0.0f;
    bool escape = false;
    bool closeAsked = false;
    GameLoop loop(&engine, window);
    float now = 0.0f;
    loop.clock = [&]() { return now += 0.01f; };
    loop.escapeDown = [&]() { return escape; };
    // The modifier always reads as held, so Escape alone decides whether the close combination is
    // seen.
    loop.modifierDown = []() { return true; };
    loop.requestClose = [&]() { closeAsked = true; };
    loop.shouldClose = [&]() { return closeAsked; };
    loop.Start();

    // An ordinary frame clears to the clear colour.
    glClearColor(1.0f, 0.0f, 0.0f, 1.0f);
    glClear(GL_COLOR_BUFFER_BIT);
    ASSERT_TRUE(loop.Frame());
    EXPECT_TRUE(IsColour(At(960, 540), 0, 255, 0));

    // The Escape frame leaves the buffer as it was.
    glClearColor(1.0f, 0.0f, 0.0f, 1.0f);
    glClear(GL_COLOR_BUFFER_BIT);
    escape = true;
    // The Escape frame still returns true, requests the close and leaves the red buffer uncleared.
    // Only the next Frame call sees shouldClose and returns false.
    ASSERT_TRUE(loop.Frame());
    EXPECT_TRUE(closeAsked);
    EXPECT_TRUE(IsColour(At(960, 540), 255, 0, 0));
    EXPECT_FALSE(loop.Frame());
    gEngine = nullptr;
}

TEST_F(WindowTest, DefaultCloseRequestReachesGlfw)
{
    Engine engine;
    GameLoop loop(&engine, window);
    EXPECT_FALSE(loop.ShouldEnd());
    // The default requestClose sets GLFW's should-close flag, and ShouldEnd reads it back.
    loop.requestClose();
    EXPECT_TRUE(glfwWindowShouldClose(window->window));
    EXPECT_TRUE(loop.ShouldEnd());
}

// ---- Draw layers ---------------------------------------------------------------------------------

TEST_F(WindowTest, ScaleOneQuadAtZoom45Covers120PixelsAtTheCentre)
{
    // At zoom 45 the projection's m[0] is 120 / 1920, which is 60 pixels per world unit. The
    // scale-1 quad spans about x = 900 to 1020; the probes sit a few pixels inside and outside
    // those edges.
    CameraList[0].zoom = 45.0f;
    window->QueueDrawCommand(5, Quad(FlatQuad(), 0.0f, 0.0f, 1.0f, 1.0f, 1.0f, 1.0f));
    RenderFrame();
    EXPECT_TRUE(IsColour(At(960, 540), 255, 255, 255));
    EXPECT_TRUE(IsColour(At(901, 540), 255, 255, 255));
    EXPECT_TRUE(IsColour(At(1018, 540), 255, 255, 255));
    EXPECT_TRUE(IsColour(At(898, 540), 0, 0, 0));
    EXPECT_TRUE(IsColour(At(1021, 540), 0, 0, 0));
    EXPECT_TRUE(IsColour(At(960, 481), 255, 255, 255));
    EXPECT_TRUE(IsColour(At(960, 598), 255, 255, 255));
    EXPECT_TRUE(IsColour(At(960, 478), 0, 0, 0));
    EXPECT_TRUE(IsColour(At(960, 601), 0, 0, 0));
    // The queue is empty after the frame.
    EXPECT_TRUE(window->layers[5].empty());
}

// The camera matrix holds the camera's own translation, so a quad at the camera's x appears at the
// screen centre.
TEST_F(WindowTest, CameraPositionMovesTheWorld)
{
    CameraList[0].zoom = 45.0f;
    Camera& camera = CameraList[0];
    const Matrix4f moved = Matrix4f::Translation(2.0f, 0.0f, 0.0f);
    for (int i = 0; i < 16; ++i)
        camera.matrix[i] = moved.m[i];
    // A quad at x = 2 sits at the centre of a camera at x = 2.
    window->QueueDrawCommand(5, Quad(FlatQuad(), 2.0f, 0.0f, 1.0f, 0.0f, 1.0f, 0.0f));
    RenderFrame();
    EXPECT_TRUE(IsColour(At(960, 540), 0, 255, 0));
}

TEST_F(WindowTest, InterfaceQuadIsPlacedThroughTheAspectMatrix)
{
    // In interface units the quad is 0.5 tall either side of the centre, which is 0.5 * 540 = 270
    // pixels. Across, it is 0.5 * 0.5625 * 960 = 270 pixels, giving edges near 690 and 1230 in x
    // and near 270 in y.
    DrawCommand command = Quad(FlatQuad(), 0.0f, 0.0f, 0.5f, 0.0f, 0.0f, 1.0f);
    command.ui = 1;
    CameraList[0].zoom = 45.0f; // the camera does not move interface commands
    window->QueueDrawCommand(0, command);
    RenderFrame();
    // Half of the interface height: 540 pixels tall and, through the aspect, 540 wide.
    EXPECT_TRUE(IsColour(At(960, 540), 0, 0, 255));
    EXPECT_TRUE(IsColour(At(693, 540), 0, 0, 255));
    EXPECT_TRUE(IsColour(At(1227, 540), 0, 0, 255));
    EXPECT_TRUE(IsColour(At(687, 540), 0, 0, 0));
    EXPECT_TRUE(IsColour(At(1233, 540), 0, 0, 0));
    EXPECT_TRUE(IsColour(At(960, 273), 0, 0, 255));
    EXPECT_TRUE(IsColour(At(960, 267), 0, 0, 0));
}

// Both quads cover the centre; layer 0 ends on top, so lower layer numbers are drawn over higher
// ones.
TEST_F(WindowTest, LayerZeroIsDrawnOverLayerTen)
{
    CameraList[0].zoom = 45.0f;
    Mesh* mesh = FlatQuad();
    window->QueueDrawCommand(0, Quad(mesh, 0.0f, 0.0f, 1.0f, 0.0f, 1.0f, 0.0f));
    window->QueueDrawCommand(10, Quad(mesh, 0.0f, 0.0f, 1.0f, 1.0f, 0.0f, 0.0f));
    RenderFrame();
    EXPECT_TRUE(IsColour(At(960, 540), 0, 255, 0));
}

// Within one layer, commands draw in queue order, so the last one queued covers the others.
TEST_F(WindowTest, OnOneLayerTheLaterCommandWins)
{
    CameraList[0].zoom = 45.0f;
    Mesh* mesh = FlatQuad();
    window->QueueDrawCommand(4, Quad(mesh, 0.0f, 0.0f, 1.0f, 0.0f, 1.0f, 0.0f));
    window->QueueDrawCommand(4, Quad(mesh, 0.0f, 0.0f, 1.0f, 1.0f, 0.0f, 0.0f));
    RenderFrame();
    EXPECT_TRUE(IsColour(At(960, 540), 255, 0, 0));
}

// The stamp on layer 9 is drawn before layer 5 and covers about 960 +/- 60 pixels. The scale-2
// green quad covers 960 +/- 120 pixels but shows only outside the stamp, so x = 1000 stays red and
// x = 1060 turns green.
TEST_F(WindowTest, ThroughFogStampMasksLaterWorldDrawsButNotInterfaceDraws)
{
    CameraList[0].zoom = 45.0f;
    Mesh* mesh = FlatQuad();
    DrawCommand stamp = Quad(mesh, 0.0f, 0.0f, 1.0f, 1.0f, 0.0f, 0.0f);
    stamp.drawThroughFog = 1;
    window->QueueDrawCommand(9, stamp);
    // A bigger green world quad on a lower layer: not drawn where the stamp is, drawn around it.
    window->QueueDrawCommand(5, Quad(mesh, 0.0f, 0.0f, 2.0f, 0.0f, 1.0f, 0.0f));
    // A small interface quad over the left half of the stamp.
    DrawCommand ui = Quad(mesh, -0.05f, 0.0f, 0.02f, 0.0f, 0.0f, 1.0f);
    ui.ui = 1;
    window->QueueDrawCommand(0, ui);
    RenderFrame();
    EXPECT_TRUE(IsColour(At(1000, 540), 255, 0, 0)); // stamp kept
    EXPECT_TRUE(IsColour(At(1060, 540), 0, 255, 0)); // green around it
    // Interface quad centred at x = 960 - 0.05 * 0.5625 * 960 = 933.
    EXPECT_TRUE(IsColour(At(933, 540), 0, 0, 255));
}

TEST_F(WindowTest, GlobalAlphaHalvesAWhiteQuad)
{
    CameraList[0].zoom = 45.0f;
    // Halving the alpha over a black clear gives about 128 per channel, checked with a tolerance
    // of 2.
    SetGlobalAlpha(0.5f);
    EXPECT_EQ(window->globalAlpha, 0.5f);
    window->QueueDrawCommand(5, Quad(FlatQuad(), 0.0f, 0.0f, 1.0f, 1.0f, 1.0f, 1.0f));
    RenderFrame();
    EXPECT_TRUE(IsColour(At(960, 540), 128, 128, 128, 2));
}

TEST_F(WindowTest, CommandWithoutAlphaIsNotDrawn)
{
    CameraList[0].zoom = 45.0f;
    // The trailing 0 is alpha, and the command leaves the centre black.
    window->QueueDrawCommand(5, Quad(FlatQuad(), 0.0f, 0.0f, 1.0f, 1.0f, 1.0f, 1.0f, 0.0f));
    RenderFrame();
    EXPECT_TRUE(IsColour(At(960, 540), 0, 0, 0));
}

TEST_F(WindowTest, CommandWithoutMeshIsReportedAndSkipped)
{
    CameraList[0].zoom = 45.0f;
    // A command with no mesh prints an assertion naming the command and is skipped. The valid
    // green command queued after it still draws.
    DrawCommand ghost = Quad(nullptr, 0.0f, 0.0f, 1.0f, 1.0f, 0.0f, 0.0f);
    ghost.name = "Ghost";
    window->QueueDrawCommand(5, ghost);
    window->QueueDrawCommand(5, Quad(FlatQuad(), 0.0f, 0.0f, 1.0f, 0.0f, 1.0f, 0.0f));
    ::testing::internal::CaptureStdout();
    RenderFrame();
    const std::string out = ::testing::internal::GetCapturedStdout();
    EXPECT_NE(out.find("Assertion `mesh` failed.Location: src/Window Line "), std::string::npos) << out;
    EXPECT_NE(out.find(": Ghost's mesh does not exist"), std::string::npos) << out;
    EXPECT_TRUE(IsColour(At(960, 540), 0, 255, 0));
}

TEST_F(WindowTest, TextItemsAreDrawnOverTheLayersAndLeaveTheirQueue)
{
    // The font is loaded through the graphics library, and the test stops if it is missing.
    Font* font = GraphicsLibrary::GetFont("DejaVuSans");
    ASSERT_NE(font, nullptr);
    CameraList[0].zoom = 45.0f;
    // Under the text: a dark red world quad drawn through the fog (it stamps the whole window) and a
    // dark blue interface panel (stamped too); interface text is drawn over both.
    DrawCommand world = Quad(FlatQuad(), 0.0f, 0.0f, 20.0f, 0.5f, 0.0f, 0.0f);
    world.drawThroughFog = 1;
    window->QueueDrawCommand(1, world);
    DrawCommand panel = Quad(FlatQuad(), 0.0f, 0.1f, 0.9f, 0.0f, 0.0f, 0.4f);
    panel.ui = 1;
    window->QueueDrawCommand(0, panel);
    TextItem item;
    item.text = "WWWW";
    item.x = -0.2f;
    item.y = 0.0f;
    item.scale = 0.004f;
    item.font = font;
    item.ui = 1;
    // An item with no font is queued too; it must not stop the frame, and its layer is emptied
    // like the others.
    TextItem noFont;
    noFont.text = "no font";
    window->QueueText(3, &item);
    window->QueueText(0, &noFont);
    RenderFrame();
    // The text's exact shape is not checked, only that more than 200 near-white pixels, within a
    // tolerance of 40, fall in the band where the text is placed.
    int white = 0;
    for (int y = 400; y < 540; ++y)
        for (int x = 700; x < 1300; ++x)
            if (IsColour(At(x, y), 255, 255, 255, 40))
                ++white;
    EXPECT_GT(white, 200);
    // The panel's 0.4 blue reads back as 102, so the interface panel is drawn over the fogged
    // world quad.
    EXPECT_TRUE(IsColour(At(960, 200), 0, 0, 102)) << "the panel";
    for (const auto& layer : window->textLayers)
        EXPECT_TRUE(layer.empty());
    // The item still belongs to its owner and is untouched.
    EXPECT_EQ(item.text, "WWWW");
}

// Only layers 0 to 10 are valid. Out-of-range layers for commands, meshes, sprites and text queue
// nothing, and neither does a null text item.
TEST_F(WindowTest, LayersOutsideTheElevenQueueNothing)
{
    Mesh* mesh = FlatQuad();
    window->QueueDrawCommand(11, Quad(mesh, 0, 0, 1, 1, 1, 1));
    window->QueueDrawCommand(-1, Quad(mesh, 0, 0, 1, 1, 1, 1));
    const float white[4] = {1, 1, 1, 1};
    DrawMesh(11, false, mesh, nullptr, -1, -1, nullptr, white);
    DrawMesh(-3, false, mesh, nullptr, -1, -1, nullptr, white);
    DrawSprite(11, nullptr, 1);
    TextItem item;
    window->QueueText(11, &item);
    window->QueueText(0, nullptr);
    for (const auto& layer : window->layers)
        EXPECT_TRUE(layer.empty());
    for (const auto& layer : window->textLayers)
        EXPECT_TRUE(layer.empty());
}

TEST_F(WindowTest, DrawMeshQueuesAMeshRenderCommand)
{
    Mesh* mesh = FlatQuad();
    const float colour[4] = {0.25f, 0.5f, 0.75f, 1.0f};
    const float clear[4] = {1.0f, 1.0f, 1.0f, 0.0f};
    // A fractional cell of 2.9, 1.2 truncates to column 2, row 1. Passing true gives
    // drawThroughFog 1.
    DrawMesh(3, true, mesh, nullptr, 2.9f, 1.2f, nullptr, colour);
    DrawMesh(3, false, mesh, nullptr, 0.0f, 0.0f, nullptr, clear); // alpha 0: nothing
    // A NaN column and a row of 1e20 both become -1, which draws the whole texture.
    DrawMesh(3, false, mesh, nullptr, NAN, 1e20f, nullptr, colour);
    ASSERT_EQ(window->layers[3].size(), 2u);
    const DrawCommand& c = window->layers[3][0];
    EXPECT_EQ(c.name, "MeshRender");
    EXPECT_EQ(c.ui, 0);
    EXPECT_EQ(c.drawThroughFog, 1);
    EXPECT_EQ(c.mesh, mesh);
    EXPECT_EQ(c.drawMode, DRAW_FACES);
    EXPECT_EQ(c.column, 2);
    EXPECT_EQ(c.row, 1);
    EXPECT_EQ(c.color[2], 0.75f);
    // Cells that are no number, or too large for one, draw the whole texture.
    EXPECT_EQ(window->layers[3][1].column, -1);
    EXPECT_EQ(window->layers[3][1].row, -1);
    // No frame is rendered here, so the queued commands are cleared by hand.
    window->layers[3].clear();
}

TEST_F(WindowTest, ProjectionAndCoordinateConversions)
{
    // Camera 0 at its own position with zoom 0 at 1920 x 1080: the centre moved up by 30 pixels.
    Vector4f screen = WorldToScreen(Vector4f(0.0f, 0.0f, 0.0f, 1.0f));
    EXPECT_FLOAT_EQ(screen.x, 960.0f);
    EXPECT_FLOAT_EQ(screen.y, 510.0f);

    CameraList[0].zoom = 45.0f;
    // At zoom 45, one world unit is 60 pixels, so (1, 1) maps to x = 960 + 60 = 1020 and y = 540 -
    // 60 - 30 = 450.
    screen = WorldToScreen(Vector4f(1.0f, 1.0f, 0.0f, 1.0f));
    EXPECT_NEAR(screen.x, 1020.0f, 1e-3f);
    EXPECT_NEAR(screen.y, 480.0f - 30.0f, 1e-3f);

    Vector4f world = ScreenToWorld(Vector4f(960.0f, 540.0f, 0.0f, 1.0f));
    EXPECT_NEAR(world.x, 0.0f, 1e-5f);
    EXPECT_NEAR(world.y, -0.35f, 1e-5f);
    world = ScreenToWorld(Vector4f(1020.0f, 480.0f, 0.0f, 1.0f));
    EXPECT_NEAR(world.x, 1.0f, 1e-4f);
    EXPECT_NEAR(world.y, 1.0f - 0.35f, 1e-4f);

    Matrix4f device = GetProjectionMatrix();
    EXPECT_FLOAT_EQ(device.m[0], 120.0f / 1920.0f);
    EXPECT_FLOAT_EQ(device.m[5], 120.0f / 1080.0f);
    // At zoom -75 the projection scale is 0.001 rather than zero.
    CameraList[0].zoom = -75.0f;
    device = GetProjectionMatrix();
    EXPECT_FLOAT_EQ(device.m[0], 0.001f / 1920.0f);
    EXPECT_FLOAT_EQ(device.m[5], 0.001f / 1080.0f);
}

TEST(WindowWithoutDisplay, ReportsAndStaysSafe)
{
    // Force window creation to fail by pointing GLFW at a display that does not exist.
    const char* previous = std::getenv("DISPLAY");
    const std::string saved = previous ? previous : "";
    // Pointing DISPLAY at an unused display number makes window creation fail. The old value is
    // restored only after the Window, destructor included, has gone.
    setenv("DISPLAY", ":9876", 1);
    ::testing::internal::CaptureStdout();
    {
        Window window;
        EXPECT_FALSE(window.IsReady());
        EXPECT_EQ(window.window, nullptr);
        EXPECT_EQ(window.graphicsLibrary, nullptr);
        SetFullscreen();
        SetWindowed();
        // With no GLFW window, Render returns without drawing or swapping.
        window.Render(); // nothing queued, nothing to swap
    }
    const std::string out = ::testing::internal::GetCapturedStdout();
    if (previous)
        setenv("DISPLAY", saved.c_str(), 1);
    else
        unsetenv("DISPLAY");
    EXPECT_NE(out.find("Assertion `false` failed.Location: src/Window Line "), std::string::npos) << out;
    EXPECT_NE(out.find(": Failed to create GLFW window: "), std::string::npos) << out;
    // A window that failed to open leaves CurrentWindow null.
    EXPECT_EQ(CurrentWindow, nullptr);
}

// The X server refuses the first start (a display that does not answer, as under load), then lets in.
std::string realDisplay;
// Counts display starts, so the test can confirm exactly one failed start and one retry.
int displayStarts = 0;
bool RefusedOnce()
{
    // The first call points DISPLAY at a display that does not answer; every later call uses the
    // saved real one.
    setenv("DISPLAY", displayStarts++ == 0 ? ":9876" : realDisplay.c_str(), 1);
    return glfwInit() == GLFW_TRUE;
}

TEST(WindowWithoutDisplay, AFirstWindowThatFailsIsRetriedWithTheTraceLogOpen)
{
    if (!HaveDisplay())
        GTEST_SKIP() << "no X display";
    // The log is written under this test's save directory and read back from its log path.
    TestSaveDir save;
    TraceReset();
    TraceInit();
    realDisplay = std::getenv("DISPLAY");
    // The display-start function is swapped only around OpenWindow and then put back, together
    // with DISPLAY.
    const DisplayStart previous = SetDisplayStart(RefusedOnce);
    std::unique_ptr<Window> window(OpenWindow());
    SetDisplayStart(previous);
    setenv("DISPLAY", realDisplay.c_str(), 1);
    ASSERT_TRUE(window && window->IsReady());
    // Two starts mean the first refused start was retried once.
    EXPECT_EQ(displayStarts, 2);
    Trace("still logging");
    const std::string log = ReadFile(save.LogPath());
    EXPECT_NE(log.find("still logging"), std::string::npos) << log;
    // The log keeps working after the retry and holds no assertion from the refused first start.
    EXPECT_EQ(log.find("Assertion"), std::string::npos) << log;
    // The window is destroyed before the trace log is reset.
    window.reset();
    TraceReset();
}

} // namespace
