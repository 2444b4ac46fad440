// Media objects rendered through the real readers, caches and render worker: frames read back
// and compared with the pictures the test wrote.
#include "cache/CacheService.h"
#include "edit/EditService.h"
#include "effect/builtin/BasicEffects.h"
#include "effect/builtin/DropShadowFilter.h"
#include "effect/builtin/ExpandedColorFilter.h"
#include "effect/builtin/OutputEffects.h"
#include "effect/builtin/PlacementFilters.h"
#include "effect/input/ImageLoad.h"
#include "effect/input/MovieLoad.h"
#include "effect/input/SceneInputs.h"
#include "effect/item/EffectItemColor.h"
#include "event/EventService.h"
#include "gpu/ContextLock.h"
#include "media/ImageService.h"
#include "media/RenderBuffer.h"
#include "plugin/input/InputService.h"
#include "render/RenderTestEffects.h"
#include "render/RenderVideoWorker.h"
#include "render/context/ResourceCache.h"
#include "support/AviFileWriter.h"
#include "support/Direct3DFixture.h"
#include "support/FakeMedia.h"
#include "support/PixelTable.h"
#include "support/PngWriter.h"
#include "support/TempInstall.h"
#include "support/TestData.h"
#include "system/Seam.h"
#include "system/Singleton.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <future>
#include <iterator>
#include <optional>

using Render::RenderTaskType;
using Render::RenderVideoWorker;
using TestMedia::Bytes;

namespace {

// The 4-pixel movie, centred on the 8-pixel canvas, covers columns 2 to 5.
constexpr int canvasWidth = 8;
constexpr int canvasHeight = 6;
constexpr int movieWidth = 4;
constexpr int movieFrames = 10;

// B, G, R of the test pictures.
struct Bgr {
    uint8_t b, g, r;
};

Bgr movieColor(int frame)
{
    // Each movie frame has its own colour: blue rises by 20 and red falls by 20 a frame, so frame
    // 9 is (190, 50, 70).
    return {static_cast<uint8_t>(10 + 20 * frame), 50, static_cast<uint8_t>(250 - 20 * frame)};
}
constexpr Bgr imageColor{200, 30, 60};

Bytes solidDib(int w, int h, Bgr color)
{
    // Three bytes a pixel in B, G, R order, written with no row padding.
    Bytes dib;
    for (int i = 0; i < w * h; ++i) {
        dib.insert(dib.end(), {color.b, color.g, color.r});
    }
    return dib;
}

// 30 fps like the scene, 4 x 6, frame f in movieColor(f).
Bytes makeMovie()
{
    std::vector<TestMedia::AviChunk> chunks;
    for (int f = 0; f < movieFrames; ++f) {
        // One key-frame chunk per picture, in the colour of its frame number.
        chunks.push_back({0, "db", solidDib(movieWidth, canvasHeight, movieColor(f)), true});
    }
    const std::vector<TestMedia::AviStream> streams = {
        {"vids", std::string(4, '\0'), 1, 30, movieFrames, 0,
         TestMedia::makeBitmapInfo(movieWidth, canvasHeight, 24, std::string(4, '\0'))}};
    return TestMedia::makeAvi(streams, chunks, TestMedia::AviIndex::relative);
}

std::string toText(const std::vector<uint8_t>& bytes)
{
    return std::string(bytes.begin(), bytes.end());
}

// An opaque RGBA PNG of the frame size in one colour.
std::string solidPng(Bgr color)
{
    return toText(TestPng::plain(canvasWidth, canvasHeight, {color.r, color.g, color.b, 255}));
}

Pixel opaque(Bgr color)
{
    // Converts 8-bit B, G, R into R, G, B, A floats from 0 to 1.
    return {color.r / 255.0f, color.g / 255.0f, color.b / 255.0f, 1.0f};
}

bool closeTo(const Pixel& got, const Pixel& expected)
{
    for (int k = 0; k < 4; ++k) {
        // Each channel may differ by halfTolerance of the expected value plus half an 8-bit step,
        // 0.5 / 255.
        if (std::abs(got[k] - expected[k]) > halfTolerance(expected[k]) + 0.5f / 255.0f) {
            return false;
        }
    }
    return true;
}

std::string describe(const Pixel& p)
{
    return std::to_string(p[0]) + "," + std::to_string(p[1]) + "," + std::to_string(p[2]) + "," + std::to_string(p[3]);
}

// Three tracks, each frame's bytes telling its track (see FakeMedia).
class ThreeTrackReader : public FakeInputReader {
public:
    using FakeInputReader::FakeInputReader;
    std::shared_ptr<Plugin::InputFile> open(const std::wstring& path, int track) override
    {
        // Files from the fake reader are marked multi-track with three video and three audio
        // tracks.
        auto file = FakeInputReader::open(path, track);
        if (file) {
            file->flags.set(Plugin::InputFile::Flag::multiTrack);
            file->videoTrackNum = 3;
            file->audioTrackNum = 3;
        }
        return file;
    }
};

template <typename T> T& itemNamed(Effect::EffectBase& effect, const wchar_t* name)
{
    // Finds an item by its display name. A missing name throws, so a renamed item fails the test
    // with an exception instead of reading the wrong item.
    for (Effect::EffectItem* item : effect.items) {
        if (item->name == name) {
            return item->to<T>();
        }
    }
    throw std::runtime_error("no such item");
}

class MediaInputRenderTest : public Direct3DTest {
protected:
    void SetUp() override
    {
        // The effect lookup seam is installed before the worker that renders with it is made.
        lookupInstalled_.emplace(Edit::EffectLookup::seam(), &lookup);
        scene().videoWidth = canvasWidth;
        scene().videoHeight = canvasHeight;
        // The reader is registered before the extension list is rebuilt.
        System::Singleton<Plugin::InputService>::get().registerPlugin(std::make_shared<ThreeTrackReader>(media));
        System::Singleton<Plugin::InputService>::get().updateExtTypeList();
        TempInstall::write(path(L"movie.avi"), TestMedia::toString(makeMovie()));
        TempInstall::write(path(L"still.bmp"),
                           TestMedia::toString(TestMedia::makeBmp(
                               {canvasWidth, canvasHeight, 24, solidDib(canvasWidth, canvasHeight, imageColor)})));
        RenderVideoWorker::Options options;
        // The temporary image cache is one 8 x 6 RGBA frame, 192 bytes.
        options.temporaryImageCacheSize = canvasWidth * canvasHeight * 4;
        worker = std::make_unique<RenderVideoWorker>(edit, options);
    }

    void TearDown() override
    {
        // The worker goes before the lookup seam it may still use.
        worker.reset();
        lookupInstalled_.reset();
    }

    std::wstring path(const wchar_t* name) const { return (install.install() / name).wstring(); }
    Edit::Scene& scene() { return *edit.getCurrentScene(); }

    template <typename Input> std::shared_ptr<Input> placeInput(int layer, int start, int end, const std::wstring& file)
    {
        auto effect = std::make_shared<Input>();
        // An empty name leaves the file item as the effect made it.
        if (!file.empty()) {
            itemNamed<Effect::EffectItemFile>(*effect, L"ファイル").path = file;
        }
        place(layer, start, end, effect);
        return effect;
    }

    std::shared_ptr<Edit::Object> place(int layer, int start, int end, std::shared_ptr<Effect::EffectBase> effect,
                                        std::shared_ptr<Effect::EffectBase> output = nullptr)
    {
        auto object = scene().addObject(layer, start, end);
        object->effects.push_back(std::move(effect));
        // Without a given output, the object draws through a plain SimpleOutput. The layer lists
        // are rebuilt after each addition so the object joins the next render.
        object->effects.push_back(output ? std::move(output) : std::make_shared<Effect::SimpleOutput>());
        scene().updateLayerObjects();
        return object;
    }

    // The frame read back; empty, with a failure, when it does not come (a dropped frame would
    // otherwise hang the test).
    std::vector<Pixel> render(int frame)
    {
        // The promise is shared with the callback, so it stays alive even if the test has stopped
        // waiting after the timeout. The readback holds the GPU context lock.
        auto done = std::make_shared<std::promise<std::vector<Pixel>>>();
        worker->requestRenderingFrame(RenderTaskType::OneShot, frame,
                                      [this, done](int, Media::RenderBuffer& buffer, Anchor::AnchorList&) {
                                          const Gpu::ContextLock lock(*service().context);
                                          done->set_value(readHalfPixels(service(), buffer.createShaderResourceView()));
                                      });
        auto future = done->get_future();
        if (future.wait_for(std::chrono::seconds(30)) != std::future_status::ready) {
            ADD_FAILURE() << "frame " << frame << " was not delivered";
            return {};
        }
        return future.get();
    }

    // Every pixel of the frame: the middle columns from one picture, the sides from another.
    void expectColumns(const std::vector<Pixel>& pixels, const Pixel& middle, const Pixel& sides,
                       const std::string& what)
    {
        ASSERT_EQ(pixels.size(), size_t(canvasWidth * canvasHeight)) << what;
        // (8 - 4) / 2 = 2, so columns 2 to 5 are the middle and the rest are the sides.
        const int left = (canvasWidth - movieWidth) / 2;
        for (int y = 0; y < canvasHeight; ++y) {
            for (int x = 0; x < canvasWidth; ++x) {
                const Pixel& expected = x >= left && x < left + movieWidth ? middle : sides;
                const Pixel& got = pixels[y * canvasWidth + x];
                EXPECT_TRUE(closeTo(got, expected))
                    << what << " at " << x << "," << y << ": " << describe(got) << " expected " << describe(expected);
            }
        }
    }

    TempInstall install;
    FakeMedia media;
    RenderTest::NoEffectLookup lookup;
    System::SingletonHolder<Media::ImageService> images;
    System::SingletonHolder<Event::EventService> events;
    System::SingletonHolder<Plugin::InputService> input;
    System::SingletonHolder<Cache::CacheService> caches;
    Edit::EditService edit{System::Singleton<Event::EventService>::get()};
    std::unique_ptr<RenderVideoWorker> worker;
    std::optional<System::SeamInstall<const Edit::EffectLookup*>> lookupInstalled_;
};

} // namespace

TEST_F(MediaInputRenderTest, AnImageAndAMovieObjectShowTheirPicturesFrameByFrame)
{
    // The still fills layer 0 and the movie lies over its middle on layer 1, for frames 0 to 9.
    placeInput<Effect::ImageLoad>(0, 0, 99, path(L"still.bmp"));
    placeInput<Effect::MovieLoad>(1, 0, movieFrames - 1, path(L"movie.avi"));
    for (const int frame : {0, 1, 4, 9}) {
        // Frame f of the scene shows movie picture f.
        expectColumns(render(frame), opaque(movieColor(frame)), opaque(imageColor), "frame " + std::to_string(frame));
    }
    // Past the movie object only the image is left.
    expectColumns(render(12), opaque(imageColor), opaque(imageColor), "frame 12");
}

TEST_F(MediaInputRenderTest, ANegativeSpeedPlaysThePicturesBackwards)
{
    auto movie = placeInput<Effect::MovieLoad>(0, 0, movieFrames - 1, path(L"movie.avi"));
    itemNamed<Effect::EffectItemNumber>(*movie, L"再生速度").setValue(-100, 0);
    // Nothing lies behind the movie, so its sides stay fully transparent.
    const Pixel clear{0, 0, 0, 0};
    // The play range ends at the source's end, where the last picture stands.
    for (const auto& [frame, source] : std::vector<std::pair<int, int>>{{0, 9}, {3, 7}, {9, 1}}) {
        expectColumns(render(frame), opaque(movieColor(source)), clear, "frame " + std::to_string(frame));
    }
}

TEST_F(MediaInputRenderTest, ATrackPastTheFilesLastPlaysTheLastTrack)
{
    // The .fake name sends the file to the three-track reader.
    auto movie = placeInput<Effect::MovieLoad>(0, 0, 99, L"C:\\three.fake");
    itemNamed<Effect::EffectItemInteger>(*movie, L"トラック").value = 7;
    ASSERT_TRUE(movie->updateMediaInfo());
    movie->updateItemState();
    const auto& track = itemNamed<Effect::EffectItemInteger>(*movie, L"トラック");
    EXPECT_TRUE(track.visible);
    // Tracks count from 0, so 7 is limited to the last track, 2.
    EXPECT_EQ(track.maximum, 2);
    EXPECT_EQ(movie->getTrackIndex(), 2);
    // Frame 6 of the 30 fps scene is 0.2 s: picture 2 of the 10 fps file, whose bytes are 2 + 10 x track.
    Render::RenderContext context;
    // The context is built by hand for frame 6 of the object on layer 0, and inputVideo runs under
    // the GPU context lock.
    context.scene = &scene();
    context.object = scene().findObjectAtFrame(0, 6, 1);
    context.frame = 6;
    context.time = 6;
    Render::ObjectSection::set(context.section, *context.object, 6, 6);
    const Gpu::ContextLock lock(*service().context);
    const auto picture = movie->inputVideo(context);
    ASSERT_NE(picture, nullptr);
    EXPECT_EQ(halfChannels(*picture), convertedChannels(22, 4, 2));
}

TEST_F(MediaInputRenderTest, ASequenceShowsTheNearestLowerNumberPerFrame)
{
    const Bgr colors[] = {{10, 20, 30}, {40, 50, 60}, {70, 80, 90}, {100, 110, 120}, {130, 140, 150}};
    // Files numbered 3, 4 and 7 form the sequence.
    const wchar_t* names[] = {L"img0003.png", L"img0004.png", L"img0007.png",
                              // Too large for an int: left out alone. Another prefix: not of the sequence.
                              L"img99999999999.png", L"imgX0005.png"};
    for (int i = 0; i < 5; ++i) {
        TempInstall::write(path(names[i]), solidPng(colors[i]));
    }
    auto image = placeInput<Effect::ImageLoad>(0, 0, 99, path(L"img0003.png"));
    itemNamed<Effect::EffectItemCheck>(*image, L"連番ファイル").value = true;
    // Frame f asks for number 3 + f and shows the nearest lower file. Frame 2 asks for 5 and shows
    // 4; frame 10 asks for 13 and shows 7.
    for (const auto& [frame, shown] : std::vector<std::pair<int, int>>{{0, 0}, {1, 1}, {2, 1}, {4, 2}, {10, 2}}) {
        expectColumns(render(frame), opaque(colors[shown]), opaque(colors[shown]), "frame " + std::to_string(frame));
    }
    // "表示番号" away from 0 names the picture itself.
    itemNamed<Effect::EffectItemNumber>(*image, L"表示番号").setValue(5, 0);
    // The item change is sent as an event so the input takes up the new value.
    image->procItemEvent({Effect::ItemEvent::ItemChanged, nullptr, nullptr, image, std::monostate{}});
    // Number 5 has no file of its own, so the nearest lower, img0004, shows.
    expectColumns(render(0), opaque(colors[1]), opaque(colors[1]), "number 5");

    // Without digits before the extension the file is a single picture.
    TempInstall::write(path(L"plain.png"), solidPng(colors[3]));
    itemNamed<Effect::EffectItemFile>(*image, L"ファイル").path = path(L"plain.png");
    // The new path takes effect once the change event is sent.
    image->procItemEvent({Effect::ItemEvent::ItemChanged, nullptr, nullptr, image, std::monostate{}});
    expectColumns(render(3), opaque(colors[3]), opaque(colors[3]), "plain");
}

TEST_F(MediaInputRenderTest, TheFrameBufferCopiesTheFrameWithOrWithoutAlphaAndClearsIt)
{
    // Layer 0 holds the movie, and layer 1 copies the frame drawn so far through a SimpleOutput
    // whose transparency each case sets.
    placeInput<Effect::MovieLoad>(0, 0, 99, path(L"movie.avi"));
    auto frame = std::make_shared<Effect::FrameLoad>();
    auto output = std::make_shared<Effect::SimpleOutput>();
    place(1, 0, 99, frame, output);
    auto& keepAlpha = itemNamed<Effect::EffectItemCheck>(*frame, L"アルファチャンネルを維持");
    auto& clear = itemNamed<Effect::EffectItemCheck>(*frame, L"フレームバッファをクリア");
    auto& transparency = itemNamed<Effect::EffectItemNumber>(*output, L"透明度");
    const Pixel movie = opaque(movieColor(2));
    // Half transparent gives premultiplied values: the colour halved and an alpha of 0.5.
    const Pixel half{movie[0] / 2, movie[1] / 2, movie[2] / 2, 0.5f};
    struct Case {
        bool keepAlpha, clear;
        double transparency;
        Pixel middle, sides;
    };
    const Case cases[] = {
        // Without alpha the empty sides become opaque black.
        {false, true, 0, movie, {0, 0, 0, 1}},
        {true, true, 0, movie, {0, 0, 0, 0}},
        // Half transparent: cleared, only the copy's half is left; else it lies over the original.
        {true, true, 50, half, {0, 0, 0, 0}},
        {true, false, 50, movie, {0, 0, 0, 0}},
    };
    for (const Case& c : cases) {
        keepAlpha.value = c.keepAlpha;
        clear.value = c.clear;
        transparency.setValue(c.transparency, 0);
        expectColumns(render(2), c.middle, c.sides,
                      "keep " + std::to_string(c.keepAlpha) + " clear " + std::to_string(c.clear) + " transparency " +
                          std::to_string(c.transparency));
    }
}

// An RLE8 movie that the system's codec decodes to 32 bits a pixel (made at build time, see
// tests/TestData.cmake) is drawn opaque, its pixels as ffmpeg decodes them: the codec's fourth
// byte of 0 is no alpha. The canvas shows the middle of its 64 x 48 pictures.
TEST_F(MediaInputRenderTest, AnRle8MovieDecodedByTheSystemCodecIsDrawnOpaque)
{
    constexpr int width = 64;
    constexpr int height = 48;
    const std::filesystem::path folder = Support::testDataFolder();
    std::ifstream referenceFile(folder / L"rle8.bgra", std::ios::binary);
    const Bytes reference{std::istreambuf_iterator<char>(referenceFile), std::istreambuf_iterator<char>()};
    // The reference holds three 64 x 48 BGRA pictures.
    ASSERT_EQ(reference.size(), size_t(width * height * 4 * 3));
    placeInput<Effect::MovieLoad>(0, 0, 99, (folder / L"rle8.avi").wstring());
    // 5 pictures a second in a scene of 30 frames a second.
    for (const int picture : {0, 2}) {
        // At 5 pictures a second in a 30 fps scene, picture p is shown at scene frame 6p.
        const std::vector<Pixel> pixels = render(picture * 6);
        ASSERT_EQ(pixels.size(), size_t(canvasWidth * canvasHeight));
        for (int y = 0; y < canvasHeight; ++y) {
            for (int x = 0; x < canvasWidth; ++x) {
                // The centred canvas shows source columns 28 to 35 and rows 21 to 26.
                const int sx = x + (width - canvasWidth) / 2;
                const int sy = y + (height - canvasHeight) / 2;
                const uint8_t* bgra = &reference[size_t(((picture * height + sy) * width + sx) * 4)];
                const Pixel expected = opaque({bgra[0], bgra[1], bgra[2]});
                const Pixel& got = pixels[size_t(y * canvasWidth + x)];
                EXPECT_TRUE(closeTo(got, expected)) << "picture " << picture << " at " << x << "," << y << ": "
                                                    << describe(got) << " expected " << describe(expected);
            }
        }
    }
}

TEST_F(MediaInputRenderTest, ASceneObjectWithoutASceneIsInvisible)
{
    placeInput<Effect::ImageLoad>(0, 0, 99, path(L"still.bmp"));
    auto sceneInput = std::make_shared<Effect::SceneLoad>();
    place(1, 0, 99, sceneInput);
    // The scene object draws nothing, so the still shows alone.
    expectColumns(render(3), opaque(imageColor), opaque(imageColor), "scene 0");
    // Without a scene chosen, the input reports no media.
    EXPECT_FALSE(sceneInput->updateMediaInfo());
}

TEST_F(MediaInputRenderTest, TwoPreviousObjectInputsInARowTheSecondGetsNothing)
{
    Effect::BeforeObjectLoad first;
    Effect::BeforeObjectLoad second;
    Render::ResourceCache cache(64);
    std::unique_ptr<Media::ResourceBuffer> kept = std::make_unique<Media::ResourceBuffer>(3, 2);
    Media::ResourceBuffer* image = kept.get();
    Render::RenderContext context;
    context.previousImage = &kept;
    // Outside a frame render (no resource cache) the kept image stays where it is.
    EXPECT_EQ(first.inputVideo(context), nullptr);
    EXPECT_NE(kept, nullptr);
    context.resourceCache = &cache;
    // With a cache, the first input takes ownership of the kept image and leaves previousImage
    // empty, so the second finds nothing.
    const auto taken = first.inputVideo(context);
    EXPECT_EQ(taken.get(), image);
    EXPECT_EQ(kept, nullptr);
    EXPECT_EQ(second.inputVideo(context), nullptr);
}

TEST_F(MediaInputRenderTest, ASceneObjectShowsAnotherSceneAndItsOwnSceneEmpty)
{
    // Scene numbers resolve through the project. An unknown number gives nullopt, and a found one
    // passes its frame rate, scale and audio rate on.
    const System::SeamInstall<Cache::SceneLookup> scenesInstalled(
        Cache::sceneLookup(), [this](int number) -> std::optional<Cache::SceneSource> {
            const std::shared_ptr<Edit::Scene> found = edit.getProject().findScene(number);
            if (!found) {
                return std::nullopt;
            }
            return Cache::SceneSource{found.get(), found->videoRate, found->videoScale, found->audioRate};
        });
    // Scene frames are drawn by this test's worker. The callback captures this, so it is cleared
    // at the end of the test.
    System::Singleton<Cache::CacheService>::get().getImageCache().setSceneFrameRenderer(
        [this](const Cache::SceneSource& source, int frame, Cache::ImageCache::Completion completion) {
            worker->renderSceneFrame(*source.scene, frame, std::move(completion));
        });
    // Scene 2 plays the movie; the current scene shows scene 2 over the still, then itself.
    Edit::Scene& inner = *edit.getProject().getScene(2);
    // Scene 2 is the same size as the canvas and plays the movie on frames 0 to 9.
    inner.videoWidth = canvasWidth;
    inner.videoHeight = canvasHeight;
    auto movie = std::make_shared<Effect::MovieLoad>();
    movie->items[2]->setFilePath(path(L"movie.avi").c_str());
    inner.addObject(0, 0, movieFrames - 1)->effects = {movie, std::make_shared<Effect::SimpleOutput>()};
    inner.updateLayerObjects();

    edit.getProject().getScene(1);
    edit.setCurrentScene(1);
    ASSERT_EQ(scene().getId(), 1);
    scene().videoWidth = canvasWidth;
    scene().videoHeight = canvasHeight;
    placeInput<Effect::ImageLoad>(0, 0, 99, path(L"still.bmp"));
    auto sceneInput = std::make_shared<Effect::SceneLoad>();
    // The scene input's number item picks which scene it shows.
    auto& sceneNumber = itemNamed<Effect::EffectItemInteger>(*sceneInput, L"シーン");
    sceneNumber.value = 2;
    place(1, 0, 99, sceneInput);
    // At frame 4, scene 2's movie shows over the still's middle.
    expectColumns(render(4), opaque(movieColor(4)), opaque(imageColor), "scene 2");

    sceneNumber.value = 1;
    // A scene that names itself draws nothing of itself, so only the still shows.
    expectColumns(render(4), opaque(imageColor), opaque(imageColor), "its own scene");

    System::Singleton<Cache::CacheService>::get().getImageCache().setSceneFrameRenderer({});
}

namespace {

// Records each picture the object hands to its output: width, placement and object index.
class RecordingOutput : public Effect::EffectBase {
public:
    RecordingOutput() : EffectBase(L"test-recording-output", KindOutput, MediaVideo) {}
    // Each instance gets its own recorder, so pieces holds only what this instance saw.
    std::shared_ptr<EffectBase> createInstance() const override { return std::make_shared<RecordingOutput>(); }
    void outputVideo(Render::RenderContext& context, ::Media::RenderBuffer*, ImagePtr image) override
    {
        // Records the picture's size, its place in the view, and its index among num pieces.
        pieces.push_back({image->width, image->height, context.view.x, context.view.y, context.index, context.num});
    }

    struct Piece {
        uint32_t canvasWidth, canvasHeight;
        float x, y;
        int index, num;
        bool operator==(const Piece&) const = default;
    };
    std::vector<Piece> pieces;
};

constexpr Bgr leftColor{0, 0, 255};
constexpr Bgr rightColor{255, 0, 0};

// The left half in one colour, the right half in another.
Bytes halvesDib(int w, int h)
{
    Bytes dib;
    for (int y = 0; y < h; ++y) {
        for (int x = 0; x < w; ++x) {
            // The left half of the columns is red (leftColor) and the right half blue.
            const Bgr c = x < w / 2 ? leftColor : rightColor;
            dib.insert(dib.end(), {c.b, c.g, c.r});
        }
    }
    return dib;
}

} // namespace

TEST_F(MediaInputRenderTest, AnImageLoopRepeatsAndWrapsThePicture)
{
    TempInstall::write(
        path(L"halves.bmp"),
        TestMedia::toString(TestMedia::makeBmp({canvasWidth, canvasHeight, 24, halvesDib(canvasWidth, canvasHeight)})));
    struct Case {
        int columns;
        double offsetX;
        bool individual;
        // Whether the frame's left half shows the picture's left colour.
        bool leftFirst;
    };
    const Case cases[] = {
        {1, 0.0, false, true},
        // Half a picture to the side wraps the halves around.
        {1, 0.5, false, false},
        {1, -1.5, false, false},
        // Two pictures side by side, centred: the frame shows the middle, where they meet.
        {2, 0.0, false, false},
        {2, 0.0, true, false},
        {2, 0.5, true, true},
    };
    for (const Case& c : cases) {
        // Each case starts from empty layers, so the objects of earlier cases do not draw.
        scene().clearAllLayers();
        auto image = std::make_shared<Effect::ImageLoad>();
        itemNamed<Effect::EffectItemFile>(*image, L"ファイル").path = path(L"halves.bmp");
        auto object = place(0, 0, 99, image);
        auto loop = std::make_shared<Effect::ImageLoop>();
        loop->createCommonResource();
        itemNamed<Effect::EffectItemNumber>(*loop, L"横回数").setValue(c.columns, 0);
        itemNamed<Effect::EffectItemNumber>(*loop, L"オフセットX").setValue(c.offsetX, 0);
        itemNamed<Effect::EffectItemCheck>(*loop, L"個別オブジェクト").value = c.individual;
        object->effects.push_back(loop);
        const std::vector<Pixel> pixels = render(1);
        const std::string what =
            std::to_string(c.columns) + " x offset " + std::to_string(c.offsetX) + (c.individual ? " individual" : "");
        ASSERT_EQ(pixels.size(), size_t(canvasWidth * canvasHeight)) << what;
        for (int y = 0; y < canvasHeight; ++y) {
            for (int x = 0; x < canvasWidth; ++x) {
                // True where the pixel should show the picture's left colour: the left half when
                // leftFirst is set, the right half otherwise.
                const bool left = (x < canvasWidth / 2) == c.leftFirst;
                const Pixel expected = opaque(left ? leftColor : rightColor);
                EXPECT_TRUE(closeTo(pixels[y * canvasWidth + x], expected))
                    << what << " at " << x << "," << y << ": " << describe(pixels[y * canvasWidth + x]);
            }
        }
    }
}

TEST_F(MediaInputRenderTest, AnObjectDivisionDrawsEachPieceAsAnObject)
{
    constexpr int wide = 10;
    // A 10-pixel-wide picture, so the three columns cannot be equal.
    TempInstall::write(path(L"wide.bmp"), TestMedia::toString(TestMedia::makeBmp(
                                              {wide, canvasHeight, 24, halvesDib(wide, canvasHeight)})));
    auto image = std::make_shared<Effect::ImageLoad>();
    itemNamed<Effect::EffectItemFile>(*image, L"ファイル").path = path(L"wide.bmp");
    auto output = std::make_shared<RecordingOutput>();
    auto object = place(0, 0, 99, image, output);
    auto divide = std::make_shared<Effect::ObjectDivide>();
    itemNamed<Effect::EffectItemNumber>(*divide, L"横分割数").setValue(3, 0);
    itemNamed<Effect::EffectItemNumber>(*divide, L"縦分割数").setValue(2, 0);
    object->effects.push_back(divide);
    render(0);
    // Columns of 3, 3 and 4 pixels, rows of 3; each piece stands where it lay in the picture.
    using Piece = RecordingOutput::Piece;
    // Columns of 3, 3 and 4 pixels have centres at 1.5, 4.5 and 8 from the left edge, which is
    // -3.5, -0.5 and 3 from the picture's centre at 5. Rows centre at -1.5 and 1.5. Indexes run
    // row by row, 0 to 5, out of 6.
    const std::vector<Piece> expected = {
        {3, 3, -3.5f, -1.5f, 0, 6}, {3, 3, -0.5f, -1.5f, 1, 6}, {4, 3, 3.0f, -1.5f, 2, 6},
        {3, 3, -3.5f, 1.5f, 3, 6},  {3, 3, -0.5f, 1.5f, 4, 6},  {4, 3, 3.0f, 1.5f, 5, 6},
    };
    EXPECT_EQ(output->pieces, expected);

    // Drawn by the plain output, the pieces put the picture back together.
    scene().clearAllLayers();
    // Only the path is stored when the input is placed, so writing the file after placing still
    // takes effect at render.
    placeInput<Effect::ImageLoad>(0, 0, 99, path(L"halves.bmp"));
    TempInstall::write(
        path(L"halves.bmp"),
        TestMedia::toString(TestMedia::makeBmp({canvasWidth, canvasHeight, 24, halvesDib(canvasWidth, canvasHeight)})));
    auto whole = scene().findObjectAtFrame(0, 0, 1);
    // A division with its own defaults, drawn by the plain output.
    whole->effects.push_back(std::make_shared<Effect::ObjectDivide>());
    const std::vector<Pixel> pixels = render(0);
    for (int x = 0; x < canvasWidth; ++x) {
        // Row 2 must read left colour then right colour, as the whole picture did.
        EXPECT_TRUE(closeTo(pixels[2 * canvasWidth + x], opaque(x < canvasWidth / 2 ? leftColor : rightColor))) << x;
    }
}

TEST_F(MediaInputRenderTest, OffscreenDrawingBakesThePlacementIntoAFramePicture)
{
    const Pixel clear{0, 0, 0, 0};
    for (const int drawers : {0, 1, 2}) {
        scene().clearAllLayers();
        // Each pass clears the layers and places a fresh movie object with its own output.
        auto object = place(0, 0, 99, [this] {
            auto movie = std::make_shared<Effect::MovieLoad>();
            movie->items[2]->setFilePath(path(L"movie.avi").c_str());
            return movie;
        }());
        // One pixel by a filter, one by the object's own output.
        auto move = std::make_shared<Effect::BasicMove>();
        itemNamed<Effect::EffectItemNumber>(*move, L"X").setValue(1, 0);
        object->effects.push_back(move);
        // Effect 1 is the object's output, here given X = 1 as well.
        itemNamed<Effect::EffectItemNumber>(*object->effects.at(1), L"X").setValue(1, 0);
        // Zero, one or two off-screen draws are added after the move.
        for (int i = 0; i < drawers; ++i) {
            object->effects.push_back(std::make_shared<Effect::TempDraw>());
        }
        // Moved by 2 once, however many off-screen draws: the picture stands at columns 4 to 7.
        const std::vector<Pixel> pixels = render(0);
        ASSERT_EQ(pixels.size(), size_t(canvasWidth * canvasHeight));
        for (int y = 0; y < canvasHeight; ++y) {
            for (int x = 0; x < canvasWidth; ++x) {
                // The 4-wide picture, centred at columns 2 to 5 and moved by 2, covers columns 4
                // to 7.
                const Pixel expected = x >= 4 ? opaque(movieColor(0)) : clear;
                EXPECT_TRUE(closeTo(pixels[y * canvasWidth + x], expected))
                    << drawers << " draws at " << x << "," << y << ": " << describe(pixels[y * canvasWidth + x]);
            }
        }
    }
}

// The walk finds the enabled 拡張色設定 of the chain; right behind ドロップシャドウ it gives the
// shadow its colour, disabled it leaves the shadow's own.
TEST_F(MediaInputRenderTest, AnExtendedColourBehindADropShadowColoursItsShadow)
{
    constexpr Bgr white{255, 255, 255};
    constexpr Bgr own{0, 0, 255};
    constexpr Bgr extended{40, 120, 200};
    TempInstall::write(path(L"small.bmp"), TestMedia::toString(TestMedia::makeBmp({2, 2, 24, solidDib(2, 2, white)})));
    placeInput<Effect::ImageLoad>(0, 0, 99, path(L"still.bmp"));
    const auto object = scene().addObject(1, 0, 99);
    auto small = std::make_shared<Effect::ImageLoad>();
    itemNamed<Effect::EffectItemFile>(*small, L"ファイル").path = path(L"small.bmp");
    auto shadow = std::make_shared<Effect::DropShadowFilter>();
    // The shadow lies 2 right and 1 down at full strength, with no spread.
    for (const auto& [name, value] : {std::pair{L"X", 2.0}, {L"Y", 1.0}, {L"濃さ", 100.0}, {L"拡散", 0.0}}) {
        itemNamed<Effect::EffectItemNumber>(*shadow, name).setValue(value, 0);
    }
    auto& colour = itemNamed<Effect::EffectItemColor>(*shadow, L"影色");
    colour.r = own.r;
    colour.g = own.g;
    colour.b = own.b;
    auto setting = std::make_shared<Effect::ExpandedColorFilter>();
    for (const auto& [name, value] : {std::pair{L"R", extended.r}, {L"G", extended.g}, {L"B", extended.b}}) {
        itemNamed<Effect::EffectItemNumber>(*setting, name).setValue(value, 0);
    }
    // The order matters: the colour setting comes right after the shadow, which comes after the
    // output.
    object->effects = {small, std::make_shared<Effect::SimpleOutput>(), shadow, setting};
    scene().updateLayerObjects();

    for (const bool enabled : {true, false}) {
        setting->disabled = !enabled;
        const Pixel shade = opaque(enabled ? extended : own);
        const std::vector<Pixel> pixels = render(enabled ? 1 : 2);
        ASSERT_EQ(pixels.size(), size_t(canvasWidth * canvasHeight));
        // The 2 x 2 picture in the middle of the 8 x 6 frame, its shadow 2 right and 1 down.
        for (int y = 0; y < canvasHeight; ++y) {
            for (int x = 0; x < canvasWidth; ++x) {
                // The 2 x 2 picture is centred at columns 3 to 4 and rows 2 to 3; the shadow,
                // moved by (2, 1), covers columns 5 to 6 and rows 3 to 4.
                const bool picture = x >= 3 && x <= 4 && y >= 2 && y <= 3;
                const bool shaded = x >= 5 && x <= 6 && y >= 3 && y <= 4;
                const Pixel& expected = picture ? opaque(white) : shaded ? shade : opaque(imageColor);
                const Pixel& got = pixels[y * canvasWidth + x];
                EXPECT_TRUE(closeTo(got, expected)) << (enabled ? "extended" : "own") << " at " << x << "," << y << ": "
                                                    << describe(got) << " expected " << describe(expected);
            }
        }
    }
}

TEST_F(MediaInputRenderTest, AOneShotRenderStreamsTheImageCacheWhileItRuns)
{
    placeInput<Effect::MovieLoad>(0, 0, movieFrames - 1, path(L"movie.avi"));
    Cache::ImageCache& images = System::Singleton<Cache::CacheService>::get().getImageCache();
    for (const auto& [type, streams] : std::vector<std::pair<RenderTaskType, bool>>{{RenderTaskType::OneShot, true},
                                                                                    {RenderTaskType::Preview, false}}) {
        auto seen = std::make_shared<std::promise<bool>>();
        // The callback runs while the render is still under way, so it sees whether the image
        // cache is streaming at that moment.
        worker->requestRenderingFrame(type, 1, [&images, seen](int, Media::RenderBuffer&, Anchor::AnchorList&) {
            seen->set_value(images.isStreaming());
        });
        auto future = seen->get_future();
        ASSERT_EQ(future.wait_for(std::chrono::seconds(30)), std::future_status::ready);
        // Only the one-shot render streams; the preview does not.
        EXPECT_EQ(future.get(), streams) << static_cast<int>(type);
        // The render's end gives the cache its whole budget back.
        worker->getFrameWorker().waitIdle();
        // Once the frame worker is idle, the cache is back out of streaming for either type.
        EXPECT_FALSE(images.isStreaming()) << static_cast<int>(type);
    }
}

namespace {

// The picture file's input with a copy of its own every frame, as inputs gave it before the cache
// shared its texture: each object then drew in a pass of its own after a barrier.
class CopiedImageLoad : public Effect::ImageLoad {
public:
    ImagePtr inputVideo(Render::RenderContext& context) override
    {
        // The clone gives each object a picture of its own instead of the one the cache shares.
        ImagePtr shared = ImageLoad::inputVideo(context);
        return shared ? shared->clone() : nullptr;
    }
};

} // namespace

TEST_F(MediaInputRenderTest, FiftyTurnedSeeThroughPicturesDrawTogetherAsOneAtATime)
{
    TempInstall::write(
        path(L"halves.bmp"),
        TestMedia::toString(TestMedia::makeBmp({canvasWidth, canvasHeight, 24, halvesDib(canvasWidth, canvasHeight)})));
    // Fifty layers of the halves picture, shifted -2 to 2 in X, turned 7 degrees more per layer
    // and 60% transparent.
    const auto placeAll = [this](bool copied) {
        scene().clearAllLayers();
        for (int layer = 0; layer < 50; ++layer) {
            std::shared_ptr<Effect::ImageLoad> input =
                copied ? std::make_shared<CopiedImageLoad>() : std::make_shared<Effect::ImageLoad>();
            itemNamed<Effect::EffectItemFile>(*input, L"ファイル").path = path(L"halves.bmp");
            auto output = std::make_shared<Effect::VideoOutput>();
            itemNamed<Effect::EffectItemNumber>(*output, L"X").setValue(layer % 5 - 2, 0);
            itemNamed<Effect::EffectItemNumber>(*output, L"Z軸回転").setValue(layer * 7, 0);
            itemNamed<Effect::EffectItemNumber>(*output, L"透明度").setValue(60, 0);
            place(layer, 0, 99, input, output);
        }
    };
    placeAll(true);
    // The copied inputs are rendered first, then the same scene with shared textures.
    const std::vector<Pixel> oneAtATime = render(0);
    placeAll(false);
    const std::vector<Pixel> together = render(0);
    ASSERT_EQ(together.size(), size_t(canvasWidth * canvasHeight));
    // Both colours show through: the order of the layers is in the picture.
    const Pixel& middle = together[(canvasHeight / 2) * canvasWidth + canvasWidth / 2];
    // Both the red and the blue channel show at the centre.
    EXPECT_GT(middle[0], 0.05f);
    EXPECT_GT(middle[2], 0.05f);
    // Pictures drawn from shared textures must match the per-object copies exactly, pixel by
    // pixel.
    EXPECT_EQ(together, oneAtATime);
}
