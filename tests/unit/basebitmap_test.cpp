// Icons at their display scale, layered bitmaps, movies and savers, through the frameworks against the
// stand-in's icon library, TIFF loader and PNG saver.
#include <png.h>

#include <cmath>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>

#include "host_positions.h"
#include "mhost/app/bitmap_plugins.h"
#include "mhost/app/icons.h"
#include "mhost/app/images.h"
#include "mhost/app/media_folder.h"
#include "mhost/core/objects.h"
#include "mhost/core/wire.h"
#include "mrv_basebitmap.h"
#include "scene_fixture.h"

namespace {

using testsupport::ICON_LIBRARY;

// The icon tests register their own sheets under this id, and the file variant uses the next one
// up.
constexpr int32_t TEST_ICON = 77001;

// Red sits in the lowest byte and alpha in the highest, so 0xFF000020 reads as red 0x20 with alpha
// 0xFF.
uint32_t Red(uint32_t pixel) {
  return pixel & 0xFFu;
}
uint32_t Alpha(uint32_t pixel) {
  return pixel >> 24;
}

// BitmapOps 57 of a host that claims layers and hands over no list.
bool TrueWithoutList(const void*, int32_t, void** list, int32_t* count) {
  *list = nullptr;
  *count = 3;
  // Answering true with a count of 3 means that a caller relying on the count alone would read
  // through the null list.
  return true;
}

// Links the framework's bitmap pointers to the images the host keeps behind them, so that a test
// can act through the framework and compare what the host really stores. All helpers go through
// session_, so Start() has to come first.
class BitmapTest : public testsupport::SceneTest {
 protected:
  // A pointer the host doesn't know is recorded as a failure and answered with a static empty
  // bitmap, so callers always get a valid reference. The fatal ASSERT form can't be used here,
  // because it needs a function that returns void.
  const mhost::Bitmap& Image(const mrv::Bitmap* bitmap) {
    const mhost::Bitmap* image = session_->App().Bitmaps().Find(bitmap, "test");
    EXPECT_NE(image, nullptr);
    static const mhost::Bitmap none;
    return image != nullptr ? *image : none;
  }
  std::string Media(const std::string& relative) { return session_->App().Media().Path(relative); }
  // Lines stand in order of arrival; tests read back() right after the call in question, before
  // another message can follow.
  const std::vector<std::string>& Console() { return session_->Core().Binding().ConsoleOutput(); }

  // A sheet of w by h image pixels (32 bits, a gradient in red), its scale stored when given.
  mrv::Bitmap* Sheet(int32_t w, int32_t h, const double* scale) {
    mrv::Bitmap* sheet = mrv::AllocBitmap();
    EXPECT_NE(sheet, nullptr);
    EXPECT_EQ(mrv::InitBitmap(sheet, w, h, 32, 0), mrv::IMAGERESULT::OK);
    // This is the host's own pixel store, not a copy, so the gradient is in place without any
    // drawing call.
    auto& pixels = session_->App().Bitmaps().Find(sheet, "test")->pixels;
    // In a sheet 64 pixels wide the first row has red 0 to 63, so a copy taken from the wrong x
    // shows in its first pixel.
    for (size_t i = 0; i < pixels.size(); ++i) pixels[i] = 0xFF000000u | static_cast<uint32_t>(i % 256);
    // A sheet without a scale differs from one that stores 0.0: a copy of an icon from the first
    // reads 1.0, from the second 0.0.
    if (scale != nullptr) {
      EXPECT_TRUE(mrv::SetBitmapScale(sheet, *scale));
    }
    return sheet;
  }
};

// 32 / 3.0 is 10.67 and gives 10; -5 / 2.0 is -2.5 and gives -2, where rounding down would give
// -3. A scale of 0.0 leaves the pixel count as it is, NaN gives 0, and quotients outside the
// int32_t range end at its limits, since converting them directly would be undefined.
TEST(LogicalSize, ImagePixelsOverTheScaleTruncatedTowardZero) {
  const struct {
    int32_t pixels;
    double scale;
    int32_t size;
  } cases[] = {{32, 2.0, 16}, {32, 3.0, 10}, {31, 2.0, 15},           {32, 0.0, 32},           {-5, 2.0, -2},
               {32, 0.5, 64}, {32, NAN, 0},  {32, 1e-300, INT32_MAX}, {-32, 1e-300, INT32_MIN}};
  for (const auto& c : cases)
    EXPECT_EQ(mrv::LogicalSize(c.pixels, c.scale), c.size) << c.pixels << " / " << c.scale;
}

// Each case follows one rectangle of a sheet through the record, the logical sizes, the scaled
// copy and the plain copy. The record and the plain copy stay in image pixels; only the logical
// sizes and the scaled copy divide by the scale.
TEST_F(BitmapTest, IconSizesFollowTheSheetsDisplayScale) {
  struct Case {
    const char* name;
    // When false, the sheet gets no scale at all and the next field goes unused.
    bool stored;
    double scale;
    int32_t w, h;  // image pixels
    // Image pixels over the scale, truncated: 31 / 3 gives 10 and 8 / 3 gives 2. Without a scale,
    // or with 0, the size stays the same.
    int32_t logicalW, logicalH;
  };
  const Case cases[] = {
      {"scale 2", true, 2.0, 32, 32, 16, 16},
      {"scale 3", true, 3.0, 32, 32, 10, 10},
      {"no value 100", false, 0.0, 32, 32, 32, 32},
      {"scale 0", true, 0.0, 32, 32, 32, 32},
      {"wider than high, scale 2", true, 2.0, 32, 12, 16, 6},
      {"higher than wide, scale 3", true, 3.0, 8, 31, 2, 10},
  };
  Start();
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Every rectangle fits: it starts at x 32 and is at most 32 wide, so it ends at 64 at the
    // latest, and none is higher than 32.
    mrv::Bitmap* sheet = Sheet(64, 32, c.stored ? &c.scale : nullptr);
    // A successful registration hands the sheet to the icon library, so the loop frees its two
    // copies but not the sheet.
    ASSERT_TRUE(mrv::RegisterIcon(TEST_ICON, sheet, 32, 0, c.w, c.h, 5));
    mrv::IconRecord icon;
    mrv::GetIconData(TEST_ICON, &icon);
    EXPECT_EQ(icon.bitmap, sheet);
    EXPECT_EQ(icon.x, 32);
    EXPECT_EQ(icon.w, c.w);
    EXPECT_EQ(icon.h, c.h);
    EXPECT_EQ(icon.flags, 5);
    EXPECT_EQ(mrv::IconWidth(icon), c.logicalW);
    EXPECT_EQ(mrv::IconHeight(icon), c.logicalH);

    mrv::Bitmap* scaled = mrv::IconScaledCopy(icon);
    ASSERT_NE(scaled, nullptr);
    EXPECT_EQ(mrv::GetBitmapWidth(scaled), c.logicalW);
    EXPECT_EQ(mrv::GetBitmapHeight(scaled), c.logicalH);
    // The pixels are already at their logical size. If the copy kept a scale of 2, its 16 pixels
    // would be halved again to 8.
    EXPECT_EQ(mrv::GetBitmapScale(scaled), 1.0);
    EXPECT_NE(mrv::GetAlphaChannel(scaled), nullptr) << "the sheet has alpha, so has the copy";

    // The copy keeps the sheet's scale, or reads 1.0 for a sheet without one.
    mrv::Bitmap* copy = mrv::GetIconBitmap(TEST_ICON);
    ASSERT_NE(copy, nullptr);
    EXPECT_EQ(mrv::GetBitmapWidth(copy), c.w);
    EXPECT_EQ(mrv::GetBitmapHeight(copy), c.h);
    EXPECT_EQ(mrv::GetBitmapScale(copy), c.stored ? c.scale : 1.0);
    // The copy has its own origin, so its first pixel is the sheet's pixel at x 32, with red 32 in
    // the gradient.
    EXPECT_EQ(Image(copy).Pixel(0, 0), Image(sheet).Pixel(32, 0));
    mrv::FreeBitmap(copy);
    mrv::FreeBitmap(scaled);
    // The next case registers the same id, so it has to be given up here.
    EXPECT_TRUE(mrv::UnregisterIcon(TEST_ICON));
  }
}

// Compares the host's disc icon, scaled by the framework, with a separate drawing of the same
// sheet. Two image pixels make one logical pixel here, so (8, 8) in the copy corresponds to (16,
// 16) in the drawing.
TEST_F(BitmapTest, TheHostsSheetIsResampledToTheLogicalSize) {
  auto& host = Start();
  mrv::IconRecord icon;
  mrv::GetIconData(mhost::HOST_ICON_FIRST, &icon);  // the disc
  ASSERT_NE(icon.bitmap, nullptr) << host.App().Bitmaps().LastError();
  EXPECT_EQ(mrv::IconWidth(icon), 16);
  mrv::Bitmap* scaled = mrv::IconScaledCopy(icon);
  ASSERT_NE(scaled, nullptr);
  const mhost::Bitmap& small = Image(scaled);
  ASSERT_EQ(small.width, 16);
  const mhost::Bitmap drawn = mhost::IconSheet();
  EXPECT_EQ(small.Pixel(8, 8), drawn.Pixel(16, 16)) << "inside the disc";
  EXPECT_EQ(Alpha(small.Pixel(0, 0)), 0u) << "outside it";
  // On the rim a pixel covers both: partly transparent, with the disc's own colour.
  bool rim = false;
  for (int32_t x = 0; x < 16; ++x) {
    const uint32_t alpha = Alpha(small.Pixel(x, 8));
    // An alpha strictly between 0 and 255 marks a blended pixel. Averaging colours without
    // weighting them by alpha would pull its red toward that of the transparent pixels outside the
    // disc.
    if (alpha > 0 && alpha < 255) {
      rim = true;
      EXPECT_EQ(Red(small.Pixel(x, 8)), Red(drawn.Pixel(16, 16)));
    }
  }
  // Without this check a copy with hard edges would pass, since the loop would have compared
  // nothing.
  EXPECT_TRUE(rim);
  mrv::FreeBitmap(scaled);
}

// Each piece of the icon library missing in turn: neutral answers and no call.
TEST_F(BitmapTest, AMissingIconLibraryOrEntryAnswersNeutrally) {
  struct Case {
    const char* name;
    bool present;
    // Byte offset of the library entry to empty, with 0 for none.
    int64_t hole;
  };
  const Case cases[] = {{"library absent", false, 0},
                        {"register", true, 8},
                        {"register from file", true, 16},
                        {"get", true, 24},
                        {"unregister", true, 32}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    mhost::HostOptions options;
    options.Library(ICON_LIBRARY)->present = c.present;
    if (c.hole != 0) options.Library(ICON_LIBRARY)->entries[c.hole] = nullptr;
    // The gaps are part of the options a host starts with, so each case needs a new host and ends
    // with its own TearDown().
    Start(options);
    mrv::Bitmap* sheet = Sheet(32, 32, nullptr);
    // An empty entry disables only its own function: with 16 emptied, RegisterIcon still succeeds
    // and RegisterIconFromFile alone answers false.
    const bool registers = c.present && c.hole != 8;
    EXPECT_EQ(mrv::RegisterIcon(TEST_ICON, sheet, 0, 0, 32, 32, 0), registers);
    // A refused sheet still belongs to the caller and would otherwise leak; a registered one must
    // not be freed here.
    if (!registers) mrv::FreeBitmap(sheet);
    mrv::Filename file = mrv::FilenameFromCText(Media("media/still.tif").c_str());
    EXPECT_EQ(mrv::RegisterIconFromFile(TEST_ICON + 1, &file, 0, 0, 8, 8, 0), c.present && c.hole != 16);
    mrv::FreeFilename(&file);

    const bool gets = c.present && c.hole != 24;
    mrv::IconRecord icon;
    // Filled with a pattern so that zeros found later must have been written by GetIconData, which
    // has to clear the record even with no library to ask.
    std::memset(&icon, 0xAB, sizeof(icon));
    mrv::GetIconData(mhost::HOST_ICON_FIRST, &icon);
    EXPECT_EQ(icon.bitmap != nullptr, gets);
    if (!gets) {
      // Joining the fields with OR lets one comparison cover them: a single bit left in one of
      // them makes the result nonzero.
      EXPECT_EQ(icon.x | icon.y | icon.w | icon.h | icon.flags, 0);
      // A cleared record is a valid argument, and its null bitmap leads to a null copy.
      EXPECT_EQ(mrv::IconCopy(icon), nullptr);
      EXPECT_EQ(mrv::IconScaledCopy(icon), nullptr);
    }
    mrv::Bitmap* copy = mrv::GetIconBitmap(mhost::HOST_ICON_FIRST);
    EXPECT_EQ(copy != nullptr, gets);
    // In the cases without an icon this passes null, which FreeBitmap has to accept.
    mrv::FreeBitmap(copy);
    EXPECT_EQ(mrv::UnregisterIcon(mhost::HOST_ICON_FIRST), c.present && c.hole != 32);
    // The framework calls TearDown() once more after the test body, so it has to bear a second
    // call with no session left.
    TearDown();
  }
}

// Goes from a plain bitmap to a layered one, then through refused allocations, and last to a host
// whose answer contradicts itself. The array is reused between calls, so each of them must first
// empty what the one before left in it.
TEST_F(BitmapTest, LayersAreCollectedFromLayeredBitmapsOnly) {
  auto& host = Start();
  mhost::BitmapStore& store = host.App().Bitmaps();
  mrv::Bitmap* plain = mrv::AllocBitmap();
  mrv::Bitmap* layered = mrv::AllocBitmap();
  void* first = store.AddLayer(layered, false);
  void* folder = store.AddLayer(layered, true);
  // This layer lies inside the folder and is missing from both lists below: only direct children
  // are collected, in the order they were added.
  store.AddLayer(folder, false);
  void* last = store.AddLayer(layered, false);

  zarnu::BaseArray<mrv::Bitmap*> layers;
  // One entry is put in so that the count of 0 after the failed call proves that the array was
  // emptied.
  ASSERT_NE(layers.Append(plain), nullptr);
  EXPECT_FALSE(mrv::CollectLayers(plain, layers, 0));
  EXPECT_EQ(layers.GetCount(), 0) << "emptied first";
  // Asking a plain bitmap for layers counts as a caller's mistake: the answer is false and a Stop
  // line is printed. The number in brackets tells the stops of the two functions apart.
  EXPECT_EQ(Console().back(), "CRITICAL: Stop [mrv_basebitmap(542)]\n");
  EXPECT_FALSE(mrv::CollectLayerFolders(plain, layers, 0));
  EXPECT_EQ(Console().back(), "CRITICAL: Stop [mrv_basebitmap(572)]\n");

  ASSERT_TRUE(mrv::CollectLayers(layered, layers, 0));
  ASSERT_EQ(layers.GetCount(), 3);
  EXPECT_EQ(layers[0], first);
  EXPECT_EQ(layers[1], folder);
  EXPECT_EQ(layers[2], last);
  ASSERT_TRUE(mrv::CollectLayerFolders(layered, layers, 0));
  ASSERT_EQ(layers.GetCount(), 1);
  EXPECT_EQ(layers[0], folder);

  // Every allocation refused in turn: false or the whole list. The unload's leak report shows that the
  // host's list went back each time.
  for (int64_t n = 1;; ++n) {
    SCOPED_TRACE("refusing allocation " + std::to_string(n));
    // A new array each round, because one with room left from an earlier round might not need to
    // allocate, and the refusal would miss its growth.
    zarnu::BaseArray<mrv::Bitmap*> collected;
    // The fault is active for this one call only, so the checks that follow can allocate normally.
    host.Memory().SetFault({n, false});
    const bool complete = mrv::CollectLayers(layered, collected, 0);
    // Read before the fault is lifted, while the figures still describe this round.
    const bool refused = host.Memory().Refusals() > 0;
    const std::string site = host.Memory().FirstRefusedSite();
    host.Memory().SetFault({});
    // A shortened list passed off as complete would fail here: true is allowed only if nothing was
    // refused.
    EXPECT_EQ(complete, !refused);
    if (complete) {
      EXPECT_EQ(collected.GetCount(), 3);
      // The first n beyond the number of allocations meets no refusal and ends the loop. With two
      // allocations, n = 1 and n = 2 would fail and n = 3 would complete.
      break;
    }
    // Past the host's list, the array could not grow: that is an out-of-memory error of its own.
    if (site != "host") {
      const auto error = host.Core().Errors().View(host.Core().Errors().CurrentError());
      ASSERT_TRUE(error.has_value());
      EXPECT_EQ(error->file, "mrv_basebitmap");
    }
  }

  // A host that answers true with a null list and a count: no layers, and no folders at all.
  host.App().SetEntry(6, 57, reinterpret_cast<void*>(&TrueWithoutList));
  // The same host answer gives true with an empty list here but false from CollectLayerFolders, so
  // callers can't treat the two results alike. The replaced entry stays in the host, which is why
  // this step comes last.
  ASSERT_TRUE(mrv::CollectLayers(layered, layers, 0));
  EXPECT_EQ(layers.GetCount(), 0);
  ASSERT_NE(layers.Append(plain), nullptr);
  EXPECT_FALSE(mrv::CollectLayerFolders(layered, layers, 0));
  EXPECT_EQ(layers.GetCount(), 0);
  mrv::FreeBitmap(plain);
  mrv::FreeBitmap(layered);
}

// Looks at a movie from both ends: what the reader answers, and which movies the host's loader
// still holds open. Only the second shows whether an opening was given back.
class MovieTest : public BitmapTest {
 protected:
  // Reads every frame in the order given and checks it against the host's drawing.
  void ReadFrames(mrv::MovieReader& reader, std::initializer_list<int32_t> frames) {
    // No frame has this number, so the first read is expected to go to the loader. The list must
    // therefore not begin with the frame the reader already holds.
    int32_t current = -2;
    for (int32_t k : frames) {
      SCOPED_TRACE("frame " + std::to_string(k));
      // Preset to an error so that the value shows whether the loader was asked. In a list ending
      // 3, 3 the first read turns it into OK and the second leaves MISC_ERROR standing.
      mrv::IMAGERESULT result = mrv::IMAGERESULT::MISC_ERROR;
      mrv::Bitmap* frame = reader.GetFrame(k, &result);
      // A failure here leaves this helper only; the test that called it continues with its next
      // line.
      ASSERT_NE(frame, nullptr);
      // The frame already loaded is answered as it is, without asking the loader.
      EXPECT_EQ(result, k == current ? mrv::IMAGERESULT::MISC_ERROR : mrv::IMAGERESULT::OK);
      current = k;
      EXPECT_EQ(Image(frame).pixels, mhost::MovieFrame(k).pixels);
    }
  }
  mrv::IMAGERESULT Open(mrv::MovieReader& reader, const std::string& path) {
    mrv::Filename name = mrv::FilenameFromCText(path.c_str());
    const mrv::IMAGERESULT result = reader.Open(&name);
    // The name is freed right after opening, though frames are loaded later, so the reader can't
    // depend on the caller's Filename.
    mrv::FreeFilename(&name);
    return result;
  }
  // Counts open movies by path. A path drops out when its last movie is closed, so an empty map
  // means that everything was given back.
  const std::map<std::string, int32_t>& OpenMovies() {
    return session_->App().BitmapLoadersAndSavers().Loader().open;
  }
};

// Takes one reader through its whole life, including a failed frame, a reset and an opening on top
// of an open movie. The steps build on each other: slot 18, for example, answers 1 only while the
// movie is open.
TEST_F(MovieTest, AMovieIsReadFrameByFrameThenResetAndReadAgain) {
  Start();
  mrv::MovieReader* reader = mrv::MovieReader::Alloc();
  ASSERT_NE(reader, nullptr);
  EXPECT_EQ(reader->GetCurrentFrame(), mrv::MOVIE_NO_FRAME) << "constructed";
  ASSERT_EQ(Open(*reader, Media("media/movie.tif")), mrv::IMAGERESULT::OK);
  EXPECT_TRUE(reader->IsMovie());
  int64_t count = 0;
  // The frame rate is the return value, and the number of frames goes through the pointer.
  EXPECT_EQ(reader->GetInfo(&count), mhost::MOVIE_FPS);
  EXPECT_EQ(count, mhost::MOVIE_FRAMES);
  EXPECT_EQ(OpenMovies().size(), 1u);
  EXPECT_EQ(reader->GetCurrentFrame(), mrv::MOVIE_NO_FRAME) << "opened, no frame read yet";
  ReadFrames(*reader, {0, 1, 2, 3, 3});
  EXPECT_EQ(reader->GetCurrentFrame(), 3);
  mrv::IMAGERESULT result = mrv::IMAGERESULT::MISC_ERROR;
  // The failed read also drops the frame held before, so the current frame goes from 3 to none.
  EXPECT_EQ(reader->GetFrame(9, &result), nullptr);
  EXPECT_EQ(result, mrv::IMAGERESULT::PARAM_ERROR);
  EXPECT_EQ(reader->GetCurrentFrame(), mrv::MOVIE_NO_FRAME) << "a frame that failed to load";
  // One failed frame doesn't end the movie; a valid number loads again without reopening.
  ReadFrames(*reader, {2});

  // Loader slot 18, which takes only the loader's data, answers the stand-in's count of open movies.
  auto* loader = static_cast<mrv::BitmapPlugin*>(
      mrv::LookupPluginObject(mhost::TIFF_LOADER_ID, mrv::PLUGINTYPE::BITMAPLOADER));
  EXPECT_EQ(mrv::BitmapLoaderSlot18(loader), 1);
  reader->Reset();
  EXPECT_EQ(mrv::BitmapLoaderSlot18(loader), 0);
  EXPECT_EQ(mrv::BitmapLoaderSlot18(nullptr), 0);
  EXPECT_EQ(reader->GetCurrentFrame(), mrv::MOVIE_NO_FRAME) << "after Reset";
  EXPECT_TRUE(OpenMovies().empty()) << "reset closes the movie with its loader";
  // After a reset the reader answers 1 and a count of 0, as it does for a still image. A reader
  // whose open failed answers 0 instead.
  EXPECT_EQ(reader->GetInfo(&count), 1);
  EXPECT_EQ(count, 0);
  ASSERT_EQ(Open(*reader, Media("media/movie.tif")), mrv::IMAGERESULT::OK);
  // This order makes the loader go back from 3 to 0 as well as forward.
  ReadFrames(*reader, {3, 0, 2});
  // Opened again without a reset: the first opening is given back to the loader.
  ASSERT_EQ(Open(*reader, Media("media/movie.tif")), mrv::IMAGERESULT::OK);
  EXPECT_EQ(OpenMovies().at(Media("media/movie.tif")), 1);
  ReadFrames(*reader, {1});
  // Free takes the pointer by reference: it closes the movie that is still open and sets the
  // pointer to null.
  mrv::MovieReader::Free(reader);
  EXPECT_EQ(reader, nullptr);
  EXPECT_TRUE(OpenMovies().empty());
}

// A still image has no frames to load, so even frame 7 answers the one bitmap, and the result
// argument isn't written.
TEST_F(MovieTest, AStillImageAnswersItsBitmapForEveryFrame) {
  Start();
  mrv::MovieReader reader;
  ASSERT_EQ(Open(reader, Media("media/still.tif")), mrv::IMAGERESULT::OK);
  EXPECT_FALSE(reader.IsMovie());
  // An unlikely value, so that finding it again shows that GetFrame left the argument alone.
  mrv::IMAGERESULT untouched = mrv::IMAGERESULT::THREADCANCELED;
  mrv::Bitmap* image = reader.GetFrame(7, &untouched);
  ASSERT_NE(image, nullptr);
  EXPECT_EQ(reader.GetFrame(0, nullptr), image);
  EXPECT_EQ(untouched, mrv::IMAGERESULT::THREADCANCELED);
  EXPECT_EQ(Image(image).pixels, mhost::StillImage().pixels);
  int64_t count = -1;
  EXPECT_EQ(reader.GetInfo(&count), 1);
  EXPECT_EQ(count, 0);
}

// A failed open clears what the host set without calling the loader, which never saw the file; only a
// movie whose loader refused to start it is closed with that loader.
TEST_F(MovieTest, FailedOpensLeaveTheReaderAsConstructed) {
  struct Case {
    const char* name;
    std::string file;
    // Byte offset of the loader slot to empty for this case, or 0 to leave the loader whole.
    size_t emptiedLoaderSlot;
    mrv::IMAGERESULT result;
  };
  Start();
  // A TIFF header and nothing the loader can read: the host names its loader, and the read fails.
  std::ofstream(Media("media/broken.tif"), std::ios::binary) << std::string("II*\0\xff\xff\xff\x7f", 8);
  const Case cases[] = {
      {"missing file", Media("media/none.tif"), 0, mrv::IMAGERESULT::NOTEXISTING},
      {"not an image", Media("projects/scenes/notes.txt"), 0, mrv::IMAGERESULT::WRONGTYPE},
      {"an image its loader cannot read", Media("media/broken.tif"), 0, mrv::IMAGERESULT::FILESTRUCTURE},
      {"loader without slot 20", Media("media/movie.tif"), mhost::LOADER_ACTION,
       mrv::IMAGERESULT::NOTEXISTING},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // A reference to the record the host itself uses, so emptying a slot changes the loader that
    // the reader meets.
    std::vector<uint8_t>& record = session_->App().BitmapLoadersAndSavers().Loader().record;
    const std::vector<uint8_t> kept = record;
    if (c.emptiedLoaderSlot != 0) mhost::wire::Write<void*>(record.data(), c.emptiedLoaderSlot, nullptr);
    mrv::MovieReader reader;
    EXPECT_EQ(reader.GetCurrentFrame(), mrv::MOVIE_NO_FRAME) << "constructed";
    EXPECT_EQ(Open(reader, c.file), c.result);
    EXPECT_EQ(reader.GetResult(), c.result);
    EXPECT_EQ(reader.GetCurrentFrame(), mrv::MOVIE_NO_FRAME) << "after the failed open";
    EXPECT_EQ(reader.GetFrame(0, nullptr), nullptr);
    // Null is accepted by a caller that wants the rate alone.
    EXPECT_EQ(reader.GetInfo(nullptr), 0);
    // Restored while the reader still exists, so its destructor runs with the loader whole again,
    // and so does the next case.
    record = kept;
  }
  // Covers all the cases together: no failed open may leave a bitmap behind in the host.
  EXPECT_EQ(session_->App().Bitmaps().Live(), 0u);
}

// A missing frame rate is reported by a Stop line but doesn't fail the open. Rate and count both
// read 0, yet frames can still be loaded by number.
TEST_F(MovieTest, AMovieWithoutFrameRateStopsAndOpensAtRateZero) {
  Start();
  mrv::MovieReader reader;
  ASSERT_EQ(Open(reader, Media("media/untimed.tif")), mrv::IMAGERESULT::OK);
  EXPECT_EQ(Console().back(), "CRITICAL: Stop [mrv_basebitmap(301)]\n");
  int64_t count = -1;
  EXPECT_EQ(reader.GetInfo(&count), 0);
  EXPECT_EQ(count, 0);
  ReadFrames(reader, {1});
}

// Saver slot 23 of a saver that writes smaller images when asked with the flag.
int32_t LimitBySecondBit(void*, bool flag) {
  // The limits lie on either side of the 200-pixel image below: 100 refuses it and 4096 accepts
  // it.
  return flag ? 100 : 4096;
}

// Slots written through SaverRecord() change the host's live saver for the rest of the session. No
// test puts them back, so each starts its own host and makes its replacements after the checks
// that need the original slots.
class SaverTest : public BitmapTest {
 protected:
  mrv::Bitmap* Blank(int32_t w, int32_t h) {
    mrv::Bitmap* bitmap = mrv::AllocBitmap();
    EXPECT_EQ(mrv::InitBitmap(bitmap, w, h, 24, 0), mrv::IMAGERESULT::OK);
    return bitmap;
  }
  // Always saves with flags 0; the test of the flags calls SaveBitmap itself.
  mrv::IMAGERESULT Save(const mrv::BitmapPlugin* saver, mrv::Bitmap* bitmap, const std::string& path) {
    mrv::Filename name = mrv::FilenameFromCText(path.c_str());
    const mrv::IMAGERESULT result = mrv::SaveBitmap(saver, &name, bitmap, nullptr, 0);
    mrv::FreeFilename(&name);
    return result;
  }
  std::vector<uint8_t>& SaverRecord() { return session_->App().BitmapLoadersAndSavers().Saver().record; }
};

// The limit is inclusive and applies to each side, not to the area: 4097 by 10 is refused for its
// width alone, while 4096 by 4096 is saved.
TEST_F(SaverTest, TheSizeLimitIsCheckedBeforeTheSaverWrites) {
  mhost::HostOptions options;
  options.saverSizeLimit = 4096;
  Start(options);
  mrv::BitmapPlugin* saver = mrv::FindBitmapSaver(mhost::PNG_SAVER_ID);
  ASSERT_NE(saver, nullptr);
  EXPECT_EQ(mrv::BitmapSaverSizeLimit(saver, 0), 4096);

  mrv::Bitmap* wide = Blank(4097, 10);
  EXPECT_EQ(Save(saver, wide, Media("saved/wide.png")), mrv::IMAGERESULT::PARAM_ERROR);
  // That no file exists shows that the refusal came before the saver wrote anything.
  EXPECT_FALSE(std::filesystem::exists(Media("saved/wide.png")));
  mrv::FreeBitmap(wide);

  mrv::Bitmap* largest = Blank(4096, 4096);
  ASSERT_EQ(Save(saver, largest, Media("saved/largest.png")), mrv::IMAGERESULT::OK);
  mrv::FreeBitmap(largest);
  png_image header{};
  // libpng's simplified interface needs the version set, and the other fields zero, before reading
  // starts.
  header.version = PNG_IMAGE_VERSION;
  ASSERT_NE(png_image_begin_read_from_file(&header, Media("saved/largest.png").c_str()), 0);
  EXPECT_EQ(header.width, 4096u);
  EXPECT_EQ(header.height, 4096u);
  // Only the header was read. A finished read would have released libpng's memory, so here it has
  // to be done by hand.
  png_image_free(&header);

  // The limit is asked with the save flags' second bit alone, and the save follows that limit.
  mhost::wire::Write<void*>(SaverRecord().data(), mhost::SAVER_SIZE_LIMIT,
                            reinterpret_cast<void*>(&LimitBySecondBit));
  struct Case {
    int32_t saveFlags;
    int32_t limit;
  };
  // The bit of value 2 decides alone: 3 is 2 + 1 and gives 100, ~2 has all bits but that one and
  // gives 4096, and -1 has all bits and gives 100.
  const Case cases[] = {{0, 4096}, {2, 100}, {1, 4096}, {3, 100}, {~2, 4096}, {-1, 100}};
  mrv::Bitmap* medium = Blank(200, 10);
  for (const Case& c : cases) {
    SCOPED_TRACE("save flags " + std::to_string(c.saveFlags));
    EXPECT_EQ(mrv::BitmapSaverSizeLimit(saver, c.saveFlags), c.limit);
    mrv::Filename name = mrv::FilenameFromCText(Media("saved/medium.png").c_str());
    // The outcome changes with the flags for the same image, so SaveBitmap must ask for the limit
    // with the flags of this very save.
    EXPECT_EQ(mrv::SaveBitmap(saver, &name, medium, nullptr, c.saveFlags),
              c.limit < 200 ? mrv::IMAGERESULT::PARAM_ERROR : mrv::IMAGERESULT::OK);
    mrv::FreeFilename(&name);
  }
  mrv::FreeBitmap(medium);

  // Without a stated limit the saver takes up to 32000.
  mhost::wire::Write<void*>(SaverRecord().data(), mhost::SAVER_SIZE_LIMIT, nullptr);
  EXPECT_EQ(mrv::BitmapSaverSizeLimit(saver, 0), 32000);
}

// Reads the saved file back with libpng directly, so the comparison doesn't rely on a loader of
// the host.
TEST_F(SaverTest, ASavedImageReadsBackAsItWasSaved) {
  Start();
  mrv::MovieReader reader;
  mrv::Filename still = mrv::FilenameFromCText(Media("media/still.tif").c_str());
  ASSERT_EQ(reader.Open(&still), mrv::IMAGERESULT::OK);
  mrv::FreeFilename(&still);
  mrv::BitmapPlugin* saver = mrv::FindBitmapSaver(mhost::PNG_SAVER_ID);
  // The frame stays the reader's property, so the test doesn't free it.
  ASSERT_EQ(Save(saver, reader.GetFrame(0, nullptr), Media("saved/still.png")), mrv::IMAGERESULT::OK);

  png_image image{};
  image.version = PNG_IMAGE_VERSION;
  ASSERT_NE(png_image_begin_read_from_file(&image, Media("saved/still.png").c_str()), 0);
  // Four bytes in the order red, green, blue, alpha make a word with red lowest on a little-endian
  // machine, which matches the host's pixels.
  image.format = PNG_FORMAT_RGBA;
  std::vector<uint32_t> pixels(static_cast<size_t>(image.width) * image.height);
  // A row stride of 0 means rows without gaps, as the buffer is sized. Finishing the read also
  // releases libpng's memory.
  ASSERT_NE(png_image_finish_read(&image, nullptr, pixels.data(), 0, nullptr), 0);
  EXPECT_EQ(pixels, mhost::StillImage().pixels);
}

// Asks a working saver first, then an id that belongs to a loader, a null saver and emptied slots.
// The emptying can't be undone here, so the checks of the whole saver have to come first.
TEST_F(SaverTest, SaverQueriesAnswerNeutrallyWithoutASaverOrItsSlots) {
  Start();
  mrv::BitmapPlugin* saver = mrv::FindBitmapSaver(mhost::PNG_SAVER_ID);
  ASSERT_NE(saver, nullptr);
  std::string name;
  EXPECT_TRUE(mhost::StringObjectText(mrv::BitmapSaverName(saver).GetObject(), &name));
  EXPECT_EQ(name, "PNG");
  // One shared bit is enough: the saver lacks bit 1, as the next check shows, yet asking for it
  // together with the real flags answers true.
  EXPECT_TRUE(mrv::BitmapSaverHasFlags(saver, mhost::PNG_SAVER_INFO_FLAGS | 1));
  EXPECT_FALSE(mrv::BitmapSaverHasFlags(saver, 1));
  EXPECT_TRUE(mrv::BitmapSaverHasBit6(saver));
  EXPECT_TRUE(mrv::BitmapSaverHasBit6(mhost::PNG_SAVER_ID));
  // 64 is 1 << 6, so this asks by mask what BitmapSaverHasBit6 asks directly.
  EXPECT_TRUE(mrv::BitmapSaverHasFlags(mhost::PNG_SAVER_ID, 64));

  // No saver with the id: the loader is no saver.
  EXPECT_EQ(mrv::FindBitmapSaver(mhost::TIFF_LOADER_ID), nullptr);
  // With every bit set, -1 would match a saver that has even one flag, so false means that no
  // saver was found.
  EXPECT_FALSE(mrv::BitmapSaverHasFlags(mhost::TIFF_LOADER_ID, -1));
  EXPECT_FALSE(mrv::BitmapSaverHasBit6(mhost::TIFF_LOADER_ID));
  EXPECT_FALSE(mrv::BitmapSaverHasBit6(nullptr));
  EXPECT_EQ(mrv::BitmapSaverSizeLimit(nullptr, 0), 32000);

  // Slot 19 gets a container made for the call, which is gone afterwards (the unload reports any left);
  // slot 25 answers the two values fitted to the saver, or them unchanged without the slot.
  EXPECT_EQ(mrv::BitmapSaverSlot19(saver), 1);
  int32_t second = 0, third = 0;
  // 40000 comes back as the saver's size limit, while 300 already fits and comes back as it is.
  mrv::BitmapSaverSlot25(saver, 7, 40000, 300, &second, &third);
  EXPECT_EQ(second, session_->App().BitmapLoadersAndSavers().Saver().sizeLimit);
  EXPECT_EQ(third, 300);
  struct Empty {
    const char* what;
    const mrv::BitmapPlugin* saver;
    bool emptied;
  };
  const Empty empties[] = {{"no saver", nullptr, false}, {"empty slots", saver, true}};
  for (const Empty& e : empties) {
    SCOPED_TRACE(e.what);
    if (e.emptied) {
      mhost::wire::Write<void*>(SaverRecord().data(), mhost::SAVER_SLOT19, nullptr);
      mhost::wire::Write<void*>(SaverRecord().data(), mhost::SAVER_SLOT25, nullptr);
    }
    EXPECT_EQ(mrv::BitmapSaverSlot19(e.saver), 0);
    mrv::BitmapSaverSlot25(e.saver, 7, 40000, 300, &second, &third);
    // In the first round this still held the fitted limit from the call above, so 40000 proves
    // that the value was written again.
    EXPECT_EQ(second, 40000);
    EXPECT_EQ(third, 300);
  }

  mrv::Bitmap* bitmap = Blank(8, 8);
  // With this slot empty the saver can still be found but can't write, so the save answers
  // NOTEXISTING and leaves no file.
  mhost::wire::Write<void*>(SaverRecord().data(), mhost::SAVER_SAVE, nullptr);
  EXPECT_EQ(Save(saver, bitmap, Media("saved/none.png")), mrv::IMAGERESULT::NOTEXISTING);
  EXPECT_FALSE(std::filesystem::exists(Media("saved/none.png")));
  mrv::FreeBitmap(bitmap);
}

// What a small plug-in does with the pieces, once per refused allocation: nothing leaks, nothing
// faults, and each step either works or answers its neutral result.
TEST_F(MovieTest, AnIconAMovieAndASaveSurviveEveryRefusedAllocation) {
  // Results aren't checked, since each step may fail in some round; only the null and error tests
  // a plug-in needs are made. Both frees at the end run on every path, even with null.
  auto story = [this]() {
    mrv::Bitmap* icon = nullptr;
    mrv::IconRecord record;
    mrv::GetIconData(mhost::HOST_ICON_FIRST + 2, &record);
    icon = mrv::IconScaledCopy(record);
    mrv::MovieReader* reader = mrv::MovieReader::Alloc();
    if (reader != nullptr) {
      mrv::Filename movie = mrv::FilenameFromCText(Media("media/movie.tif").c_str());
      if (reader->Open(&movie) == mrv::IMAGERESULT::OK) {
        for (int32_t k = 0; k < mhost::MOVIE_FRAMES; ++k) reader->GetFrame(k, nullptr);
      }
      mrv::FreeFilename(&movie);
    }
    if (icon != nullptr) {
      mrv::Filename name = mrv::FilenameFromCText(Media("saved/icon.png").c_str());
      mrv::SaveBitmap(mrv::FindBitmapSaver(mhost::PNG_SAVER_ID), &name, icon, nullptr, 0);
      mrv::FreeFilename(&name);
    }
    mrv::MovieReader::Free(reader);
    mrv::FreeBitmap(icon);
  };
  for (int64_t n = 1;; ++n) {
    SCOPED_TRACE("refusing allocation " + std::to_string(n));
    // A new host each round, because the unload in TearDown() is what reports leaks.
    auto& host = Start();
    Media("");  // the media tree is the host's own, made before the plug-in runs
    // Set after Start(), so that attaching is not disturbed and the refusal falls into the story.
    host.Memory().SetFault({n, false});
    story();
    // Read before TearDown(), which ends the session this host belongs to.
    const bool refused = host.Memory().Refusals() > 0;
    TearDown();
    if (!refused) break;
  }
}

}  // namespace
