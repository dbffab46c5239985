// Sprites and sprite sheets drawn through the window under Xvfb and read back as pixels: the frames of a
// 2x2 sheet with and without "bottomToTop", layers outside the eleven, text items, mesh switching by
// index, text on clones, and the archetypes that show sprites and animation.
#include <gtest/gtest.h>

#include <glad/gl.h>
#include <GLFW/glfw3.h>

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "stb_image_write.h"

#include "core/GameObject.h"
#include "graphics/Font.h"
#include "GlFrame.h"
#include "core/Stream.h"
#include "core/Trace.h"
#include "graphics/GraphicsLibrary.h"
#include "graphics/Mesh.h"
#include "graphics/Sprite.h"
#include "graphics/SpriteSheet.h"
#include "graphics/Texture.h"
#include "graphics/Window.h"

using namespace testsupport;

namespace {

// These are the colours of the four sheet cells and of the cleared background.
const Pixel RED{255, 0, 0};
const Pixel GREEN{0, 255, 0};
const Pixel BLUE{0, 0, 255};
const Pixel WHITE{255, 255, 255};
const Pixel BLACK{0, 0, 0};

// The stream is made in data mode on a path that does not exist. Its text and parsed document are
// then filled from the given JSON, so the object is built without reading a file.
std::unique_ptr<Stream> StreamOf(const std::string& json)
{
    auto stream = std::make_unique<Stream>("no_such_folder/gl_sprite_test_stream", StreamMode_Data);
    stream->text = json;
    stream->data.Parse(json.c_str());
    return stream;
}

std::unique_ptr<GameObject> Build(const std::string& json)
{
    auto stream = StreamOf(json);
    std::unique_ptr<GameObject> object;
    // The loading messages are captured so that they stay out of the test output.
    CaptureConsole([&] { object = std::make_unique<GameObject>(*stream); });
    return object;
}

// A window at 1920 x 1080, zoom 45 (a scale-1 quad covers 120 x 120 pixels at the centre).
class SpriteWindow : public ::testing::Test {
protected:
    // Runs in the folder `folder` (the repository when empty).
    void Open(const fs::path& folder)
    {
        // The starting folder is kept so that TearDown can return to it.
        home = fs::current_path();
        if (!folder.empty())
            fs::current_path(folder);
        TraceReset();
        CaptureConsole([&] { window = OpenWindow(); });
        ASSERT_TRUE(window && window->IsReady());
        // CaptureFrame takes the fog hook's place, so the frame is read back at the point where
        // the window would draw the fog.
        WindowDrawFogHook = CaptureFrame;
        CameraList[0].zoom = 45.0f;
        // Any earlier capture is dropped, so HaveFrame reports only this test's frames.
        ForgetFrame();
    }
    void TearDown() override
    {
        WindowDrawFogHook = nullptr;
        // The objects go before the window. Deleting a sprite takes its text out of the window's
        // text queue, as DeletedSpriteLeavesNoTextBehindInTheQueue shows.
        objects.clear();
        delete window;
        window = nullptr;
        // home stays empty when SetUp skipped before Open, and then there is no folder to go back
        // to.
        if (!home.empty())
            fs::current_path(home);
        TraceReset();
    }

    void RenderFrame()
    {
        // The frame is cleared first, so any pixel that is not drawn reads black. HaveFrame checks
        // that the hook actually ran during Render.
        ClearToBlack();
        window->Render();
        ASSERT_TRUE(HaveFrame());
    }

    GameObject* Add(const std::string& json)
    {
        objects.push_back(Build(json));
        return objects.back().get();
    }

    // This counts the draw commands across every layer. Text items sit in textLayers and are not
    // counted.
    size_t Queued() const
    {
        size_t n = 0;
        for (const auto& layer : window->layers)
            n += layer.size();
        return n;
    }

    Window* window = nullptr;
    fs::path home;
    std::vector<std::unique_ptr<GameObject>> objects;
};

// A scratch folder holding the game's shaders, meshes and fonts and a 2x2 sheet: a 4 x 4 image whose
// cells, as the image lies in its file, are red (top left), green (top right), blue (bottom left) and
// white (bottom right). "Cells" counts frames with the default rows, "CellsTop" has "bottomToTop".
class SheetFrames : public SpriteWindow {
protected:
    void SetUp() override
    {
        if (!HaveDisplay())
            GTEST_SKIP() << "no X display";
        // The game data is copied into the scratch folder because Open enters that folder and
        // assets load by relative path.
        for (const char* folder : {"assets/data/shaders", "assets/data/meshes", "assets/data/fonts", "assets/fonts"})
            scratch.CopyFromRepo(folder);
        fs::create_directories(scratch / "assets/data/textures");
        fs::create_directories(scratch / "assets/textures");

        // The image rows are built from the top of the file down. For y < 2, the left half is red
        // and the right half green; below that, the left half is blue and the right half white.
        // For example, pixel (3, 1) is green and pixel (0, 3) is blue.
        std::vector<unsigned char> pixels;
        for (int y = 0; y < 4; ++y) {
            for (int x = 0; x < 4; ++x) {
                Pixel p = y < 2 ? (x < 2 ? RED : GREEN) : (x < 2 ? BLUE : WHITE);
                pixels.insert(pixels.end(), {static_cast<unsigned char>(p.r), static_cast<unsigned char>(p.g),
                                             static_cast<unsigned char>(p.b), 255});
            }
        }
        // All three textures use the same image. Only their JSON descriptions differ.
        for (const char* name : {"Cells", "CellsTop", "Plain"}) {
            // The row stride is 4 pixels × 4 bytes = 16.
            stbi_write_png((scratch / "assets/textures" / (std::string(name) + ".png")).c_str(), 4, 4, 4,
                           pixels.data(), 16);
        }
        // Four frames on a 2 × 2 grid, shown for 0.25 s each.
        scratch.Write("assets/data/textures/Cells.json",
                      R"({"FileType": "png", "numFrames": 4, "numRows": 2, "numCols": 2, "frameTime": 0.25})");
        scratch.Write("assets/data/textures/CellsTop.json",
                      R"({"FileType": "png", "numFrames": 4, "numRows": 2, "numCols": 2, "frameTime": 0.25,
                  "bottomToTop": true})");
        // With no frame keys, the sprite draws the texture whole.
        scratch.Write("assets/data/textures/Plain.json", R"({"FileType": "png"})");
        Open(scratch.root);
    }

    // extra is spliced in just before the Sprite object closes, so callers can add more Sprite
    // keys. The starting animation carries the texture's name and loops.
    GameObject* Sheet(const std::string& texture, const std::string& extra = "")
    {
        return Add(R"({"Name": "Sheet", "Transform": {"ScaleX": 1.0, "ScaleY": 1.0},
            "Sprite": {"Mesh": "textured_mesh", "Texture": ")" + texture + R"(", "Layer": "Player")" + extra + R"(},
            "Animation": {"StartingAnimation": ")" + texture + R"(", "StartingAnimationIsLooping": true}})");
    }

    // Draws the object and returns the colour at the centre of the window.
    Pixel Centre(GameObject* object)
    {
        // Draw queues the command, and RenderFrame draws and captures it. The window centre is
        // (960, 540).
        object->Draw();
        RenderFrame();
        return At(960, 540);
    }

    ScratchDir scratch{"glsprite"};
};

TEST_F(SheetFrames, FramesCountRowByRowFromTheTopByDefault)
{
    GameObject* object = Sheet("Cells");
    ASSERT_NE(object->GetSpriteSheet(), nullptr);
    ASSERT_EQ(object->GetSpriteSheet()->playing, 1);
    std::vector<Pixel> seen;
    // Each 0.5 s update moves on by one frame here. The fifth sample shows the loop coming back to
    // frame 0.
    for (int i = 0; i < 5; ++i) {
        seen.push_back(Centre(object));
        object->Update(0.5f);
    }
    // In the default order, frame 0 is the top-left cell, frame 1 the top right, and frames 2 and
    // 3 are the bottom row.
    EXPECT_EQ(seen, (std::vector<Pixel>{RED, GREEN, BLUE, WHITE, RED}));
}

TEST_F(SheetFrames, BottomToTopKeyCountsRowsFromTheBottom)
{
    GameObject* object = Sheet("CellsTop");
    std::vector<Pixel> seen;
    for (int i = 0; i < 5; ++i) {
        seen.push_back(Centre(object));
        object->Update(0.5f);
    }
    // With bottomToTop, frame 0 is the bottom-left cell, so the sequence starts on blue.
    EXPECT_EQ(seen, (std::vector<Pixel>{BLUE, WHITE, RED, GREEN, BLUE}));
}

TEST_F(SheetFrames, FrameSetDirectlyPicksItsCellAndTheQuadCovers120Pixels)
{
    GameObject* object = Sheet("Cells");
    SpriteSheet* sheet = object->GetSpriteSheet();
    // Playback is stopped so that nothing moves the frame that is set by hand.
    sheet->playing = 0;
    sheet->SetCurrentFrame(3);
    object->Draw();
    RenderFrame();
    EXPECT_EQ(At(960, 540), WHITE);
    // A 120-pixel quad centred at (960, 540) covers x 900..1020 and y 480..600. The points 901 and
    // 1018 are inside it; 897 and 1022 lie just outside.
    EXPECT_EQ(At(901, 482), WHITE);
    EXPECT_EQ(At(1018, 597), WHITE);
    EXPECT_EQ(At(897, 540), BLACK);
    EXPECT_EQ(At(1022, 540), BLACK);
}

TEST_F(SheetFrames, SpriteWithoutSheetDrawsTheWholeTexture)
{
    GameObject* object = Add(R"({"Name": "Whole", "Transform": {"ScaleX": 1.0, "ScaleY": 1.0},
        "Sprite": {"Mesh": "textured_mesh", "Texture": "Plain", "Layer": "Props"}})");
    object->Draw();
    RenderFrame();
    // The four cells of the image at the four corners of the quad, as the image lies in its file.
    EXPECT_EQ(At(930, 510), RED);
    EXPECT_EQ(At(990, 510), GREEN);
    EXPECT_EQ(At(930, 570), BLUE);
    EXPECT_EQ(At(990, 570), WHITE);
}

TEST_F(SheetFrames, OneShotPutsThePlainTextureBackOnScreen)
{
    // The sprite's own texture is Plain, and the sheet animation plays once over it.
    GameObject* object = Add(R"({"Name": "Once", "Transform": {"ScaleX": 1.0, "ScaleY": 1.0},
        "Sprite": {"Mesh": "textured_mesh", "Texture": "Plain", "Layer": "Props"},
        "Animation": {"StartingAnimation": "Cells", "StartingAnimationIsLooping": false}})");
    std::vector<Pixel> seen;
    for (int i = 0; i < 4; ++i) {
        seen.push_back(Centre(object));
        object->Update(0.5f);
    }
    EXPECT_EQ(seen, (std::vector<Pixel>{RED, GREEN, BLUE, WHITE}));
    // Back on the whole image: its top-left cell at the top left of the quad, black would mean nothing.
    object->Draw();
    RenderFrame();
    EXPECT_EQ(object->GetSprite()->texture->name, "Plain");
    EXPECT_EQ(At(930, 510), RED);
    EXPECT_EQ(At(990, 570), WHITE);
}

TEST_F(SheetFrames, SheetOnATextureWithoutColumnsDrawsTheWholeTexture)
{
    GameObject* object = Sheet("Cells");
    Texture* texture = object->GetSprite()->texture;
    ASSERT_NE(texture, nullptr);
    // With zero columns, the command gets column and row -1, and the whole texture is drawn.
    texture->numCols = 0;
    object->Draw();
    // Layer "Player" goes to index 6 of window->layers.
    ASSERT_EQ(window->layers[6].size(), 1u);
    EXPECT_EQ(window->layers[6][0].column, -1);
    EXPECT_EQ(window->layers[6][0].row, -1);
    RenderFrame();
    EXPECT_EQ(At(930, 510), RED);
    EXPECT_EQ(At(990, 570), WHITE);

    texture->numCols = 2;
    // A negative row count is handled in the same way as zero columns.
    texture->numRows = -1;
    object->Draw();
    ASSERT_EQ(window->layers[6].size(), 1u);
    EXPECT_EQ(window->layers[6][0].column, -1);
    EXPECT_EQ(window->layers[6][0].row, -1);
    RenderFrame();
    texture->numRows = 2;
}

TEST_F(SheetFrames, NoLayerQueuesNoCommandButStillQueuesText)
{
    // With no Layer key, the sprite's layer is 11, one past the eleven layers 0..10.
    GameObject* object = Add(R"({"Name": "Unlayered", "Transform": {"ScaleX": 1.0, "ScaleY": 1.0},
        "Sprite": {"Mesh": "empty_mesh", "Text": "Hi", "Font": "DejaVuSans"}})");
    Sprite* sprite = object->GetSprite();
    ASSERT_NE(sprite, nullptr);
    EXPECT_EQ(sprite->layer, 11u);
    ASSERT_NE(sprite->text, nullptr);
    ASSERT_NE(sprite->text->font, nullptr);
    object->Draw();
    // No draw command is queued, but the text still goes to text layer 0.
    EXPECT_EQ(Queued(), 0u);
    ASSERT_EQ(window->textLayers[0].size(), 1u);
    EXPECT_EQ(window->textLayers[0][0], sprite->text);
    RenderFrame();
    EXPECT_EQ(At(960, 540), BLACK);
    // Rendering empties the text queue.
    EXPECT_TRUE(window->textLayers[0].empty());

    // Any layer number past the eleven queues nothing either.
    sprite->layer = 42;
    object->Draw();
    EXPECT_EQ(Queued(), 0u);
    RenderFrame();
}

TEST_F(SheetFrames, DeletedSpriteLeavesNoTextBehindInTheQueue)
{
    GameObject* object = Add(R"({"Name": "Gone", "Sprite": {"Text": "Bye", "Font": "DejaVuSans"}})");
    GameObject* other = Add(R"({"Name": "Stays", "Sprite": {"Text": "Hi", "Font": "DejaVuSans"}})");
    object->Draw();
    other->Draw();
    ASSERT_EQ(window->textLayers[0].size(), 2u);
    // Resetting the first pointer deletes the "Gone" object. The queue then keeps only the other
    // object's text.
    objects.front().reset();
    ASSERT_EQ(window->textLayers[0].size(), 1u);
    EXPECT_EQ(window->textLayers[0][0], other->GetSprite()->text);
    RenderFrame();
}

TEST_F(SheetFrames, LayerFromDataQueuesOnThatLayerAndAlphaZeroQueuesOnlyText)
{
    GameObject* object = Add(R"({"Name": "Back", "Transform": {"ScaleX": 1.0, "ScaleY": 1.0},
        "Sprite": {"Mesh": "empty_mesh", "Layer": "Background", "DrawMode": "EdgesAndFaces",
                   "ColorR": 0.0, "ColorG": 1.0, "ColorB": 0.0, "UI": false, "DrawThroughFog": true}})");
    object->Draw();
    // Layer "Background" goes to index 10.
    ASSERT_EQ(window->layers[10].size(), 1u);
    const DrawCommand& command = window->layers[10][0];
    EXPECT_EQ(command.name, "Back");
    // The mode "EdgesAndFaces" becomes drawMode 2.
    EXPECT_EQ(command.drawMode, 2);
    EXPECT_EQ(command.drawThroughFog, 1);
    EXPECT_EQ(command.ui, 0);
    // With no Texture key, the command has no texture.
    EXPECT_EQ(command.texture, nullptr);
    RenderFrame();
    EXPECT_EQ(At(960, 540), GREEN);

    Sprite* sprite = object->GetSprite();
    // Alpha 0 drops the draw command. The text item is queued all the same.
    sprite->color[3] = 0.0f;
    CaptureConsole([&] { sprite->SetText("Still here", "DejaVuSans"); });
    object->Draw();
    EXPECT_EQ(Queued(), 0u);
    EXPECT_EQ(window->textLayers[0].size(), 1u);
    RenderFrame();
}

TEST_F(SheetFrames, MeshFollowsItsIndex)
{
    Mesh* flat = GraphicsLibrary::GetMesh("empty_mesh");
    Mesh* textured = GraphicsLibrary::GetMesh("textured_mesh");
    ASSERT_NE(flat, nullptr);
    ASSERT_NE(textured, nullptr);
    GameObject* object = Add(R"({"Name": "M", "Sprite": {"Mesh": "empty_mesh", "Layer": "Props"}})");
    Sprite* sprite = object->GetSprite();
    ASSERT_EQ(sprite->mesh, flat);
    ASSERT_EQ(sprite->meshIndex, GraphicsLibrary::GetMeshIndex("empty_mesh"));

    // Only the index is changed here. Update is what turns it into the mesh.
    sprite->meshIndex = GraphicsLibrary::GetMeshIndex("textured_mesh");
    sprite->Update(0.0f);
    EXPECT_EQ(sprite->mesh, textured);

    // Past the end of the list: the mesh stays, and so does the index (tried again next frame).
    const int past = static_cast<int>(GraphicsLibraryInstance->meshes.size()) + 3;
    sprite->meshIndex = past;
    sprite->Update(0.0f);
    EXPECT_EQ(sprite->mesh, textured);
    EXPECT_EQ(sprite->meshIndex, past);
}

TEST_F(SheetFrames, TextItemsAndClones)
{
    // The sprite stands alone, without an object.
    Sprite source;
    CaptureConsole([&] { source.SetText("Score", "DejaVuSans"); });
    ASSERT_NE(source.text, nullptr);
    Font* font = source.text->font;
    ASSERT_NE(font, nullptr);
    EXPECT_EQ(source.text->text, "Score");
    EXPECT_EQ(source.text->x, 0.0f);
    EXPECT_EQ(source.text->y, 0.0f);
    EXPECT_EQ(source.text->scale, 1.0f);
    // A new text item defaults to white.
    for (float c : source.text->color)
        EXPECT_EQ(c, 1.0f);

    // An existing item changes its text (even to empty) and font, never its place, size or colour.
    source.text->x = 0.5f;
    source.text->scale = 0.25f;
    source.text->color[1] = 0.0f;
    TextItem* item = source.text;
    // Empty text and an empty font name keep the same item and its font; only the text becomes
    // empty.
    source.SetText("", "");
    EXPECT_EQ(source.text, item);
    EXPECT_EQ(source.text->text, "");
    EXPECT_EQ(source.text->font, font);
    source.SetText("Again", "DejaVuSans");
    EXPECT_EQ(source.text->text, "Again");
    EXPECT_EQ(source.text->x, 0.5f);
    EXPECT_EQ(source.text->scale, 0.25f);
    EXPECT_EQ(source.text->color[1], 0.0f);

    // A missing font leaves an item without font, which the render skips.
    std::string out = CaptureConsole([&] { source.SetText("Lost", "NoSuchFont"); });
    EXPECT_EQ(source.text->font, nullptr);
    EXPECT_EQ(out, "Font file \"assets/data/fonts/NoSuchFont.json\" could not be found!\n");
    // The font is put back before the clone part of the test.
    source.SetText("Found", "DejaVuSans");

    // The source is made on the heap so that it can be deleted before the clone is checked.
    auto* sourceCopy = new Sprite();
    sourceCopy->SetText("Score", "DejaVuSans");
    sourceCopy->text->x = 0.75f;
    std::unique_ptr<Sprite> clone(sourceCopy->Clone());
    ASSERT_NE(clone->text, nullptr);
    EXPECT_NE(clone->text, sourceCopy->text);
    EXPECT_EQ(clone->text->text, "Score");
    EXPECT_EQ(clone->text->font, font);
    // The clone's item copies the text and font but not the position, which starts again at 0.
    EXPECT_EQ(clone->text->x, 0.0f);
    // Deleting the source leaves the clone's item untouched.
    delete sourceCopy;
    EXPECT_EQ(clone->text->text, "Score");
    EXPECT_EQ(clone->text->font, font);
}

TEST_F(SheetFrames, ClonedObjectDrawsItsOwnFrame)
{
    GameObject* object = Sheet("Cells");
    // One 0.5 s update moves the sheet to frame 1 before cloning.
    object->Update(0.5f);  // frame 1
    std::unique_ptr<GameObject> copy(object->Clone());
    ASSERT_NE(copy->GetSprite(), nullptr);
    ASSERT_NE(copy->GetSpriteSheet(), nullptr);
    // Both components of the copy point back to the copy as their owner.
    EXPECT_EQ(copy->GetSpriteSheet()->owner, copy.get());
    EXPECT_EQ(copy->GetSprite()->owner, copy.get());
    EXPECT_EQ(copy->GetSpriteSheet()->currentFrame, 1);
    copy->Update(0.5f);  // the copy steps on to frame 2; the source stays on 1
    // The copy is on frame 2 (blue), and the source is still on frame 1 (green).
    EXPECT_EQ(Centre(copy.get()), BLUE);
    EXPECT_EQ(Centre(object), GREEN);
}

// The shipped archetypes, read from the repository's data.
class SpriteArchetypes : public SpriteWindow {
protected:
    void SetUp() override
    {
        if (!HaveDisplay())
            GTEST_SKIP() << "no X display";
        // The archetypes are read from the repository folder that DUSTRUN_SOURCE_DIR names.
        Open(DUSTRUN_SOURCE_DIR);
    }

    GameObject* Archetype(const std::string& name)
    {
        Stream stream(("archetypes/" + name).c_str(), StreamMode_Data);
        EXPECT_TRUE(stream.IsValid()) << name;
        std::string out;
        // An empty slot is pushed first because the object is made inside the capture lambda. The
        // vector then owns it, and TearDown frees it.
        objects.push_back(nullptr);
        out = CaptureConsole([&] { objects.back() = std::make_unique<GameObject>(stream); });
        // The load output must contain neither an error nor an assertion.
        EXPECT_EQ(out.find("Error"), std::string::npos) << out;
        EXPECT_EQ(out.find("Assertion"), std::string::npos) << out;
        return objects.back().get();
    }

    // Pixels in the square of the given size around (cx, cy) that are not black.
    int Lit(int cx, int cy, int half)
    {
        // This counts the non-black pixels in the half-open square [cx - half, cx + half) on both
        // axes. With half 60, that is 120 × 120 = 14400 pixels.
        int n = 0;
        for (int y = cy - half; y < cy + half; ++y)
            for (int x = cx - half; x < cx + half; ++x)
                if (!(At(x, y) == BLACK))
                    ++n;
        return n;
    }
};

TEST_F(SpriteArchetypes, PemmetWalkCycleLoopsThroughItsEightFrames)
{
    GameObject* pemmet = Archetype("PemmetWalkCycle");
    Sprite* sprite = pemmet->GetSprite();
    SpriteSheet* sheet = pemmet->GetSpriteSheet();
    ASSERT_NE(sprite, nullptr);
    ASSERT_NE(sheet, nullptr);
    EXPECT_EQ(sprite->GetName(), "PemmetWalkCycle");
    EXPECT_EQ(sprite->layer, 6u);
    ASSERT_NE(sprite->texture, nullptr);
    EXPECT_EQ(sprite->texture->name, "PemmetMovingSpritesheet");
    EXPECT_EQ(sheet->playing, 1);
    EXPECT_EQ(sheet->looping, 1);

    std::vector<int> frames;
    for (int i = 0; i < 10; ++i) {
        pemmet->Draw();
        ASSERT_EQ(window->layers[6].size(), 1u);
        const DrawCommand& command = window->layers[6][0];
        // Four columns, two rows, counted with "bottomToTop".
        EXPECT_EQ(command.column, sheet->currentFrame % 4);
        EXPECT_EQ(command.row, 1 - sheet->currentFrame / 4);
        frames.push_back(sheet->currentFrame);
        RenderFrame();
        EXPECT_GT(Lit(960, 540, 60), 200) << "frame " << sheet->currentFrame;
        pemmet->Update(0.1f);
    }
    // Each 0.1 s update moves on by one frame. After frame 7, the loop returns to 0.
    EXPECT_EQ(frames, (std::vector<int>{0, 1, 2, 3, 4, 5, 6, 7, 0, 1}));
}

TEST_F(SpriteArchetypes, NumberCountOnceGoesBackToTheCoin)
{
    GameObject* number = Archetype("NumberCountOnce");
    Sprite* sprite = number->GetSprite();
    SpriteSheet* sheet = number->GetSpriteSheet();
    ASSERT_NE(sprite, nullptr);
    ASSERT_NE(sheet, nullptr);
    ASSERT_NE(sprite->texture, nullptr);
    EXPECT_EQ(sprite->texture->name, "Number");
    EXPECT_EQ(sheet->returnTexture, "Treasure");
    // Each 0.125 s update moves on by one frame, through frames 0 to 9.
    for (int i = 0; i < 10; ++i) {
        EXPECT_EQ(sheet->currentFrame, i);
        number->Draw();
        RenderFrame();
        EXPECT_GT(Lit(1080, 540, 30), 50) << "frame " << i;
        number->Update(0.125f);
    }
    // After the tenth frame, the one-shot stops and the sprite goes back to its return texture.
    EXPECT_EQ(sheet->playing, 0);
    EXPECT_EQ(sprite->texture->name, "Treasure");
    number->Draw();
    // The coin is drawn on layer 8.
    ASSERT_EQ(window->layers[8].size(), 1u);
    RenderFrame();
    EXPECT_GT(Lit(1080, 540, 30), 50);
}

TEST_F(SpriteArchetypes, TintedPanelFillsItsRectangle)
{
    GameObject* panel = Archetype("TintedPanel");
    Sprite* sprite = panel->GetSprite();
    ASSERT_NE(sprite, nullptr);
    EXPECT_EQ(sprite->layer, 10u);
    EXPECT_EQ(sprite->drawMode, 2u);
    EXPECT_FLOAT_EQ(sprite->particleColor[2], 0.8f);
    panel->Draw();
    RenderFrame();
    // The tint is 0.2, 0.4 and 0.8 of 255, so its blue is 0.8 × 255 = 204.
    const Pixel tint{51, 102, 204};
    EXPECT_EQ(At(960, 540), tint);
    // The panel reaches past ±170 by ±110 from the centre but ends before ±190 and ±130.
    EXPECT_EQ(At(960 - 170, 540 - 110), tint);
    EXPECT_EQ(At(960 + 170, 540 + 110), tint);
    EXPECT_EQ(At(960 - 190, 540), BLACK);
    EXPECT_EQ(At(960, 540 - 130), BLACK);
}

}  // namespace
