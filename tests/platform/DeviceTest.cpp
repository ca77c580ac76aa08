/*
 * Exercises the Linux device layer: screen density, the keep-screen-on flag, accelerometer events
 * and the drawing of system-font text into bitmaps. Settings go in through DeviceLinux or Device
 * and are read back through the other side or through a listener. They are held for the whole
 * process, so the tests put them back to plain values at their end. The text tests share
 * renderText and definition; they compare one rendering with another instead of with stored
 * images, so they don't depend on the exact shapes of the glyphs.
 */
#include "kite/platform/Device.h"

#include <gtest/gtest.h>

#include <unistd.h>

#include <climits>
#include <cstring>
#include <string>
#include <vector>

#include "kite/director/Director.h"
#include "kite/base/events/EventAcceleration.h"
#include "kite/2d/EventDispatcher.h"
#include "kite/base/events/EventListenerAcceleration.h"
#include "kite/platform/Image.h"
#include "kite/platform/linux/DeviceLinux.h"

using namespace kite;

namespace {

// One rendering with its output values. A failed rendering leaves width and height at -1, because
// getTextureDataForText does not touch its outputs on failure.
struct Rendered
{
    Data data;
    int width = -1;
    int height = -1;
    bool premultiplied = false;
};

Rendered renderText(const char* text, const FontDefinition& def, Device::TextAlign align)
{
    Rendered out;
    out.data = Device::getTextureDataForText(text, def, align, out.width, out.height, out.premultiplied);
    return out;
}

// A box side of 0 leaves that side to the text: 0 x 0 fits the bitmap to the text, while 240 x 0
// wraps at 240 and lets the height grow.
FontDefinition definition(const char* font, int size, float boxW = 0, float boxH = 0)
{
    FontDefinition def;
    def.fontName = font;
    def.fontSize = size;
    def.fontDimensions = Size(boxW, boxH);
    return def;
}

// Top and bottom rows holding ink (alpha above a third); -1 when none.
void inkRows(const Rendered& r, int& top, int& bottom)
{
    top = -1;
    bottom = -1;
    for (int y = 0; y < r.height; ++y) {
        for (int x = 0; x < r.width; ++x) {
            // Alpha is the fourth byte of a pixel, and 85 is a third of 255, so the faint edges of
            // smoothed glyphs don't count as ink.
            if (r.data.getBytes()[(static_cast<size_t>(y) * r.width + x) * 4 + 3] > 85) {
                if (top < 0) {
                    top = y;
                }
                bottom = y;
                // One inked pixel settles the row. top keeps the first such row, while bottom
                // moves on to the last.
                break;
            }
        }
    }
}

// The folder of the test binary (inside the build folder).
std::string buildFolder()
{
    char path[4096];
    const ssize_t n = readlink("/proc/self/exe", path, sizeof(path) - 1);
    // On failure the result is empty, and a file name appended to it is then relative to the
    // working directory.
    if (n <= 0) {
        return std::string();
    }
    // readlink does not terminate the string. It was given one byte less than the buffer holds, so
    // n is still a valid index.
    path[n] = '\0';
    std::string folder(path);
    // Keeps the final slash, so a file name can be appended directly: "/a/b/test" gives "/a/b/".
    return folder.substr(0, folder.find_last_of('/') + 1);
}

} // namespace

TEST(DeviceTest, DPIComesFromScaleAndIdiomAndIsKept)
{
    struct Case
    {
        DeviceLinux::Idiom idiom;
        float scale;
        int dpi;
    };
    // The result is a base density times the scale, cut to a whole number: 163 for PHONE and
    // UNSPECIFIED, 132 for PAD, 160 for OTHER. PHONE at 3 gives 489.
    const Case cases[] = {
        {DeviceLinux::Idiom::PHONE, 2.0f, 326},
        {DeviceLinux::Idiom::PAD, 2.0f, 264},
        {DeviceLinux::Idiom::PHONE, 3.0f, 489},
        {DeviceLinux::Idiom::OTHER, 1.0f, 160},
        {DeviceLinux::Idiom::UNSPECIFIED, 1.5f, 244}, // 244.5 truncated
        // A screen that cannot tell its scale counts as 1.
        {DeviceLinux::Idiom::PAD, 0.0f, 132},
        {DeviceLinux::Idiom::UNSPECIFIED, -2.0f, 163},
        {DeviceLinux::Idiom::PHONE, NAN, 163},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "scale " << c.scale << " dpi " << c.dpi);
        DeviceLinux::setIdiom(c.idiom);
        DeviceLinux::setScreenScale(c.scale);
        // Without the reset getDPI would return the value computed for the previous case.
        DeviceLinux::resetDPI();
        EXPECT_EQ(Device::getDPI(), c.dpi);
    }

    // Computed once: later settings wait for a reset.
    DeviceLinux::setIdiom(DeviceLinux::Idiom::PHONE);
    DeviceLinux::setScreenScale(2.0f);
    DeviceLinux::resetDPI();
    EXPECT_EQ(Device::getDPI(), 326);
    DeviceLinux::setScreenScale(3.0f);
    // A new computation would give 489 here; 326 shows that the first value was kept.
    EXPECT_EQ(Device::getDPI(), 326);

    // Leaves the unspecified idiom and an unknown scale behind, and the last check computes the
    // DPI afresh from them, so no value of this test stays cached.
    DeviceLinux::setIdiom(DeviceLinux::Idiom::UNSPECIFIED);
    DeviceLinux::setScreenScale(0.0f);
    DeviceLinux::resetDPI();
    EXPECT_EQ(Device::getDPI(), 163);
}

TEST(DeviceTest, KeepScreenOnIsRecorded)
{
    Device::setKeepScreenOn(true);
    EXPECT_TRUE(DeviceLinux::isKeepScreenOn());
    Device::setKeepScreenOn(false);
    EXPECT_FALSE(DeviceLinux::isKeepScreenOn());
}

TEST(DeviceTest, AccelerometerIntervalAndSwitch)
{
    // The sensor starts off, at 50 samples a second.
    const KTAccelerometerDispatcher::MotionManager fresh;
    EXPECT_DOUBLE_EQ(fresh.accelerometerUpdateInterval, 0.02);
    EXPECT_FALSE(fresh.accelerometerActive);

    // Held by reference, so the checks below see what each Device call changes.
    const auto& manager = KTAccelerometerDispatcher::sharedAccelerometerDispather()->getMotionManager();

    Device::setAccelerometerInterval(0.5f);
    EXPECT_DOUBLE_EQ(manager.accelerometerUpdateInterval, 0.5);
    // Negative and NaN intervals are ignored, and the earlier 0.5 stays in force.
    Device::setAccelerometerInterval(-1.0f);
    Device::setAccelerometerInterval(NAN);
    EXPECT_DOUBLE_EQ(manager.accelerometerUpdateInterval, 0.5);
    // Back to 50 samples a second, though 0.02f widened to double is not exactly 0.02. An exact
    // check of the default would not hold after this line.
    Device::setAccelerometerInterval(0.02f);

    Device::setAccelerometerEnabled(true);
    EXPECT_TRUE(manager.accelerometerActive);
    Device::setAccelerometerEnabled(false);
    EXPECT_FALSE(manager.accelerometerActive);
}

TEST(DeviceTest, AccelerometerSamplesBecomeEventsTurnedToTheOrientation)
{
    EventDispatcher* dispatcher = Director::getInstance()->getEventDispatcher();
    // The dispatcher is shared with the rest of the program, so its enabled state is remembered
    // here and restored at the end.
    const bool wasEnabled = dispatcher->isEnabled();
    dispatcher->setEnabled(true);

    std::vector<Acceleration> received;
    // The listener writes to the local vector through a reference, so it has to be removed from
    // the dispatcher before the vector goes away.
    auto listener = EventListenerAcceleration::create([&](Acceleration* acc, Event* event) {
        EXPECT_EQ(event->getType(), Event::Type::ACCELERATION);
        received.push_back(*acc);
    });
    dispatcher->addEventListenerWithFixedPriority(listener, 1);

    // Off: nothing is delivered.
    Device::setAccelerometerEnabled(false);
    EXPECT_FALSE(DeviceLinux::injectAccelerometerSample(0.1, 0.2, 0.3, 1.0));
    EXPECT_TRUE(received.empty());

    Device::setAccelerometerEnabled(true);
    struct Case
    {
        int orientation;
        double x;
        double y;
    };
    // The sample is (0.25, -0.5, 0.75).
    const Case cases[] = {
        {DeviceLinux::ORIENTATION_PORTRAIT, 0.25, -0.5},
        {DeviceLinux::ORIENTATION_PORTRAIT_UPSIDE_DOWN, 0.5, -0.25},
        {DeviceLinux::ORIENTATION_LANDSCAPE_RIGHT, 0.5, 0.25},
        {DeviceLinux::ORIENTATION_LANDSCAPE_LEFT, -0.5, -0.25},
        {0, 0.25, -0.5},
        {7, 0.25, -0.5},
    };
    double timestamp = 10.0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.orientation);
        DeviceLinux::setInterfaceOrientation(c.orientation);
        // Emptied for each case, so the size check proves one event per sample, delivered before
        // the inject call returns.
        received.clear();
        EXPECT_TRUE(DeviceLinux::injectAccelerometerSample(0.25, -0.5, 0.75, timestamp));
        ASSERT_EQ(received.size(), 1u);
        EXPECT_DOUBLE_EQ(received[0].x, c.x);
        EXPECT_DOUBLE_EQ(received[0].y, c.y);
        EXPECT_DOUBLE_EQ(received[0].z, 0.75);
        EXPECT_DOUBLE_EQ(received[0].timestamp, timestamp);
        // The dispatcher also keeps the last sample, already turned, for code that asks for it
        // instead of listening.
        const Acceleration& kept = KTAccelerometerDispatcher::sharedAccelerometerDispather()->getAcceleration();
        EXPECT_DOUBLE_EQ(kept.x, c.x);
        EXPECT_DOUBLE_EQ(kept.y, c.y);
        // A new time for each case keeps an event of an earlier case from matching.
        timestamp += 0.02;
    }

    Device::setAccelerometerEnabled(false);
    received.clear();
    EXPECT_FALSE(DeviceLinux::injectAccelerometerSample(1, 1, 1, 99));
    EXPECT_TRUE(received.empty());

    DeviceLinux::setInterfaceOrientation(DeviceLinux::ORIENTATION_PORTRAIT);
    dispatcher->removeEventListener(listener);
    dispatcher->setEnabled(wasEnabled);
}

TEST(DeviceTest, TextBitmapIsPremultipliedRGBAOfTheMeasuredSize)
{
    const Rendered fitted = renderText("Kite", definition("DejaVuSans", 24), Device::TextAlign::TOP_LEFT);
    ASSERT_FALSE(fitted.data.isNull());
    EXPECT_TRUE(fitted.premultiplied);
    ASSERT_GT(fitted.width, 0);
    ASSERT_GT(fitted.height, 0);
    EXPECT_EQ(fitted.data.getSize(), static_cast<ssize_t>(fitted.width) * fitted.height * 4);
    // White fill: every channel equals alpha.
    const unsigned char* p = fitted.data.getBytes();
    int inked = 0;
    for (ssize_t i = 0; i < fitted.data.getSize(); i += 4) {
        EXPECT_EQ(p[i], p[i + 3]);
        EXPECT_EQ(p[i + 1], p[i + 3]);
        EXPECT_EQ(p[i + 2], p[i + 3]);
        inked += p[i + 3] > 0;
    }
    // A blank bitmap would pass the channel checks above, since its bytes are equal zeros; this
    // makes sure that text was drawn.
    EXPECT_GT(inked, 50);

    // A stroke of 1.5 pads each side by 2.
    FontDefinition stroked = definition("DejaVuSans", 24);
    stroked.strokeEnabled = true;
    stroked.strokeSize = 1.5f;
    const Rendered outlined = renderText("Kite", stroked, Device::TextAlign::TOP_LEFT);
    ASSERT_FALSE(outlined.data.isNull());
    EXPECT_EQ(outlined.width, fitted.width + 4);
    EXPECT_EQ(outlined.height, fitted.height + 4);

    // Save a sample for a look, next to the test binary: wrapped, centred,
    // coloured and outlined.
    FontDefinition sampleDef = definition("DejaVuSans", 22, 240, 0);
    sampleDef.fontFillColor = Color3B(255, 210, 0);
    sampleDef.strokeEnabled = true;
    sampleDef.strokeColor = Color3B(20, 40, 160);
    sampleDef.strokeSize = 3.0f;
    const Rendered sample = renderText("Kite engine\nsystem-font text, wrapped at the box width", sampleDef, Device::TextAlign::CENTER);
    ASSERT_FALSE(sample.data.isNull());
    Image* image = new Image();
    // The picture is for people to look at, so neither a failed conversion nor a failed save fails
    // the test.
    if (image->initWithRawData(sample.data.getBytes(), sample.data.getSize(), sample.width, sample.height, 8, true)) {
        image->saveToFile(buildFolder() + "device_text_sample.png", false);
    }
    // Gives up the reference that came with new, whether or not the image was filled.
    image->release();
}

TEST(DeviceTest, FixedBoxPlacesTextByVerticalAlignment)
{
    // The text alone, then in a 200 x 100 box aligned to the bottom: the
    // line box starts (100 - measured height) rows down.
    const FontDefinition alone = definition("DejaVuSans", 17);
    const Rendered measured = renderText("Bottom", alone, Device::TextAlign::TOP_LEFT);
    ASSERT_FALSE(measured.data.isNull());
    // The text must be smaller than the box, or the offsets computed below would be negative.
    ASSERT_LT(measured.width, 200);
    ASSERT_LT(measured.height, 100);
    int top0 = 0;
    int bottom0 = 0;
    // The first inked row usually lies below the top of the line box. Adding this offset to the
    // expected line position gives the row where ink must appear.
    inkRows(measured, top0, bottom0);
    ASSERT_GE(top0, 0);

    struct Case
    {
        Device::TextAlign align;
        int lineTop;
    };
    // LEFT centres vertically, with the half row dropped. For a measured height of 21 the line
    // tops would be 79, 39 and 0.
    const Case cases[] = {
        {Device::TextAlign::BOTTOM_LEFT, 100 - measured.height},
        {Device::TextAlign::LEFT, (100 - measured.height) / 2},
        {Device::TextAlign::TOP_LEFT, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.lineTop);
        const Rendered boxed = renderText("Bottom", definition("DejaVuSans", 17, 200, 100), c.align);
        ASSERT_FALSE(boxed.data.isNull());
        EXPECT_EQ(boxed.width, 200);
        EXPECT_EQ(boxed.height, 100);
        int top = 0;
        int bottom = 0;
        inkRows(boxed, top, bottom);
        EXPECT_EQ(top, c.lineTop + top0);
        EXPECT_EQ(bottom, c.lineTop + bottom0);
    }
}

TEST(DeviceTest, UnknownFontFallsBackToTheDefaultAtTheSameSize)
{
    const Rendered known = renderText("Same", definition("DejaVuSans", 30), Device::TextAlign::CENTER);
    const Rendered unknown = renderText("Same", definition("NoSuchFontAnywhere", 30), Device::TextAlign::CENTER);
    // A name that looks like a path to a font file falls back in the same way as a plain name.
    const Rendered path = renderText("Same", definition("fonts/NoSuchFontAnywhere.ttf", 30), Device::TextAlign::CENTER);
    ASSERT_FALSE(known.data.isNull());
    for (const Rendered* r : {&unknown, &path}) {
        // The sizes are compared first, because memcmp reads as many bytes from this bitmap as the
        // known one has.
        ASSERT_EQ(r->width, known.width);
        ASSERT_EQ(r->height, known.height);
        EXPECT_EQ(0, memcmp(r->data.getBytes(), known.data.getBytes(), known.data.getSize()));
    }
}

TEST(DeviceTest, FailuresGiveEmptyDataAndLeaveOutputsUntouched)
{
    FontDefinition tooLarge = definition("DejaVuSans", 20, 40000, 10);
    FontDefinition zeroSize = definition("DejaVuSans", 0);
    struct Case
    {
        const char* what;
        const char* text;
        FontDefinition def;
    };
    const Case cases[] = {
        {"null text", nullptr, definition("DejaVuSans", 20)},
        {"larger than any texture", "Hi", tooLarge},
        {"font size 0", "Hi", zeroSize},
        {"empty text", "", definition("DejaVuSans", 20)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Start values that no rendering is expected to produce by chance, so an output written
        // before the failure would be noticed.
        int width = 11;
        int height = 22;
        bool premultiplied = false;
        const Data data = Device::getTextureDataForText(c.text, c.def, Device::TextAlign::CENTER, width, height, premultiplied);
        EXPECT_TRUE(data.isNull());
        EXPECT_EQ(width, 11);
        EXPECT_EQ(height, 22);
        EXPECT_FALSE(premultiplied);
    }
}
