// Cutting frames out of the receive stream and decoding them into Lua packet
// tables: split and joined frames, garbage, validation, malformed and hostile
// frames (each skipped with a clear result, the frames before and behind it
// delivered), and the per-packet trace lines that only the debug setting prints.

#include <gtest/gtest.h>

#include "app/rwstream/MessageRead.h"
#include "app/rwstream/MessageWrite.h"
#include "app/rwstream/ProtocolCheck.h"
#include "app/rwstream/WireTrace.h"
#include "tests/support/LuaTestHarness.h"
#include "tests/app/rwstream/WireBytes.h"

#include <zlib.h>

#include <algorithm>
#include <string>

using kite::MessageRead;
using kite::test::frameOf;
using kite::test::hexBytes;

namespace {

// The documented frame of {5, "ab", {1, "x"}} for message 0x0102.
const char* kSampleFrame = "59 7A 00 02 01 12 00 00 00 00 03 00 09 13 05 02 61 62 09 00 01 02 00 09 01 01 78";
// Lua expression that folds the decoded sample body into the one string "5 ab 1x". A list keeps
// its values in data[row][column], so data[1][1] is 1 and data[1][2] is "x". It reads the global
// "packets", which exists only after a parse that delivered something.
const char* kSampleBody = "packets[1].body.n .. ' ' .. packets[1].body.s .. ' ' .. packets[1].body.l.data[1][1] .. packets[1].body.l.data[1][2]";

std::string compressed(const std::string& body)
{
    // compress reads the buffer's capacity from size and stores the compressed length there.
    // compressBound leaves room for the worst case, and the resize below cuts the unused zero
    // bytes, which would otherwise travel as payload.
    uLongf size = compressBound(body.size());
    std::string out(size, '\0');
    compress(reinterpret_cast<Bytef*>(&out[0]), &size, reinterpret_cast<const Bytef*>(body.data()), body.size());
    out.resize(size);
    return out;
}

// Sets the trace lines on or off for as long as it lives.
class TraceSetting
{
public:
    explicit TraceSetting(bool on)
        : _was(kite::WireTrace::enabled())
    {
        kite::WireTrace::setEnabled(on);
    }
    // Restoring in the destructor also covers a test that an ASSERT leaves early, so the
    // process-wide setting can't leak into the next test.
    ~TraceSetting() { kite::WireTrace::setEnabled(_was); }

private:
    bool _was;
};

// An empty message of id 3003, valid under the schema.
std::string emptyFrame()
{
    // The body is one count byte of 0, which makes an 11-byte frame: 9 header bytes, the flag and
    // the count. Placed behind a bad frame, it shows that the reader found the next frame
    // boundary.
    return frameOf(3003, 0, hexBytes("00"));
}

// Gives each test its own Lua state and error text. The readers are made in the tests, because the
// buffer size is often what is being tested.
class MessageReadTest : public ::testing::Test
{
protected:
    static void SetUpTestSuite()
    {
        // Declarations are split at '#' and their pieces at '|': id, a name, one type digit per
        // field, then the field names. "258|sample|013|n|s|l" makes n a number, s a string and l a
        // list. The decoded bodies use these field names even when a parse doesn't validate. Id
        // 3998, which the malformed frames carry, isn't declared.
        kite::ProtocolCheck::getInstance()->initProtocol(
            "258|sample|013|n|s|l#3001|all|01234|a|b|c|d|e#3002|row|30|l|after#3003|empty||", "#", "|");
    }

    void append(MessageRead& reader, const std::string& bytes)
    {
        // The stream takes a whole write or nothing, so bytes that don't fit show up as 0 here. A
        // failed ASSERT leaves only this helper; the test itself goes on.
        ASSERT_EQ(bytes.size(), reader.receiveStream().write(bytes.data(), uint32_t(bytes.size())));
    }

    // Parses; when packets came, they are the global "packets". Checks the stack.
    int parse(MessageRead& reader, bool validate = false)
    {
        lua_State* L = lua.state();
        const int top = lua_gettop(L);
        // Filled beforehand so that the check below proves parsepacket empties it, on failures
        // too.
        std::string result = "x";
        error.clear();
        const int count = reader.parsepacket(result, error, L, validate);
        EXPECT_EQ("", result);
        // All packets of one parse come as a single array on the stack. With a count of 0 or a
        // negative failure code nothing may be pushed. Without packets the global is set to nil,
        // so a later eval can't pass on tables from an earlier parse.
        EXPECT_EQ(top + (count > 0 ? 1 : 0), lua_gettop(L)) << "count " << count;
        if (count > 0)
            lua_setglobal(L, "packets");
        else
            lua.run("packets = nil");
        // If the stack check failed, this drops the leftovers, and the next parse starts from the
        // same height.
        lua_settop(L, top);
        return count;
    }

    kite::test::LuaTestHarness lua;
    std::string error;
};

} // namespace

TEST_F(MessageReadTest, TheDocumentedFrameDecodesIntoAPacketTable)
{
    MessageRead reader(65536);
    append(reader, hexBytes(kSampleFrame));
    ASSERT_EQ(1, parse(reader));
    EXPECT_EQ("5 ab 1x", lua.eval(kSampleBody));
    // head is the list's column types written as digits, "01" for a number and a string, and len
    // is its number of rows.
    EXPECT_EQ("258 0 01 1", lua.eval("packets[1].method .. ' ' .. packets[1].ver .. ' ' .. packets[1].body.l.head .. ' ' .. packets[1].body.l.len"));
    EXPECT_EQ(0u, reader.receiveStream().read_available_space());
}

TEST_F(MessageReadTest, EveryFieldTypeDecodes)
{
    // a: -1 as type 0; b: "hi"; c: zigzag -2; d: two rows of columns 0 1 3 2; e: "long" with a 32-bit length.
    const std::string body = hexBytes("05 00 09 12 1B 24  FF FF FF FF 0F  02 68 69  03"
                                      "  00 00 02 04 00 01 03 02  FF FF FF FF 0F 01 78 01  05 00 04"
                                      "  04 00 00 00 6C 6F 6E 67");
    const TraceSetting trace(true);
    // The same body goes once plain and once through zlib, and both must give the same table.
    for (int flag : {0, 1}) {
        MessageRead reader(65536);
        append(reader, frameOf(3001, uint8_t(flag), flag ? compressed(body) : body));
        testing::internal::CaptureStdout();
        ASSERT_EQ(1, parse(reader, true)) << error;
        const std::string out = testing::internal::GetCapturedStdout();
        EXPECT_NE(std::string::npos, out.find("String32 length :: 4")) << out;
        EXPECT_EQ("-1 hi -2 long", lua.eval("packets[1].body.a .. ' ' .. packets[1].body.b .. ' ' .. packets[1].body.c .. ' ' .. packets[1].body.e"));
        // FF FF FF FF 0F is -1 in field a but 4294967295 in a list, where type 0 comes back
        // unsigned. The column of type 3 takes no bytes and stays nil, so the 01 behind "x"
        // belongs to the zigzag column and gives -1. tostring is needed because Lua can't
        // concatenate nil.
        EXPECT_EQ("0132 2 4294967295 x nil -1 | 5  nil 2",
                  lua.eval("(function(l) local r = {l.head, l.len}"
                           " for i = 1, 2 do for j = 1, 4 do r[#r + 1] = tostring(l.data[i][j]) end if i == 1 then r[#r + 1] = '|' end end"
                           " return table.concat(r, ' ') end)(packets[1].body.d)"));
    }
}

TEST_F(MessageReadTest, AColumnTypeAboveFourEndsItsRowAndAnEmptyBodyIsAnEmptyTable)
{
    MessageRead reader(65536);
    // The list has 2 rows and 3 columns of types 0, 7 and 0. Each row gives up its one number and
    // ends at type 7, so the third column reads nothing: 01 is row 1, 02 is row 2, and 09 is left
    // for the field after. Had column 3 been read, row 1 would have taken the 02 as well.
    append(reader, frameOf(3002, 0, hexBytes("02 03 08  00 00 02 03 00 07 00  01 02  09")));
    append(reader, emptyFrame());
    ASSERT_EQ(2, parse(reader, true)) << error;
    // The last number is 0 only if exactly two packets came and the second body has no entries: 2
    // - 2 + 0.
    EXPECT_EQ("1 2 nil 9 0", lua.eval("tostring(packets[1].body.l.data[1][1]) .. ' ' .. tostring(packets[1].body.l.data[2][1]) .. ' ' "
                                      ".. tostring(packets[1].body.l.data[1][3]) .. ' ' .. packets[1].body.after .. ' ' .. #packets"
                                      " - 2 + (next(packets[2].body) == nil and 0 or 1)"));
}

TEST_F(MessageReadTest, AFrameSplitAnywhereIsDeliveredWithItsLastPiece)
{
    const std::string frame = hexBytes(kSampleFrame);
    const TraceSetting trace(true);
    // Runs through each split from 1 + 26 to 26 + 1 bytes. The first parse must leave the partial
    // frame in the stream, or the second piece would have no header in front of it.
    for (size_t cut = 1; cut < frame.size(); ++cut) {
        MessageRead reader(65536);
        testing::internal::CaptureStdout();
        append(reader, frame.substr(0, cut));
        EXPECT_EQ(0, parse(reader)) << cut;
        append(reader, frame.substr(cut));
        EXPECT_EQ(1, parse(reader)) << cut;
        const std::string out = testing::internal::GetCapturedStdout();
        size_t waits = 0;
        for (size_t at = out.find("received data is not enough"); at != std::string::npos; at = out.find("received data is not enough", at + 1))
            ++waits;
        // The wait line needs a complete header, since only its length field tells how much is
        // missing. The header is 9 bytes: marker 2, version 1, id 2, length 4. A cut at 8
        // therefore waits silently, a cut at 9 prints one line, and the second parse prints none.
        EXPECT_EQ(cut >= 9 ? 1u : 0u, waits) << cut;
        EXPECT_EQ("5 ab 1x", lua.eval(kSampleBody)) << cut;
    }
}

TEST_F(MessageReadTest, SeveralFramesInOneAppendComeAsOneArrayInOrder)
{
    MessageRead reader(65536);
    // The 14 bytes of the third frame are its header, the flag, the count and the three
    // descriptors. The cut falls before the first value, and the two whole frames must not wait
    // for the rest.
    append(reader, hexBytes(kSampleFrame) + emptyFrame() + hexBytes(kSampleFrame).substr(0, 14));
    ASSERT_EQ(2, parse(reader));
    EXPECT_EQ("2 258 3003", lua.eval("#packets .. ' ' .. packets[1].method .. ' ' .. packets[2].method"));
    append(reader, hexBytes(kSampleFrame).substr(14));
    ASSERT_EQ(1, parse(reader));
    EXPECT_EQ("5 ab 1x", lua.eval(kSampleBody));
}

TEST_F(MessageReadTest, PayloadBytesAfterTheBodyAreSkippedWithTheirFrame)
{
    MessageRead reader(65536);
    // Message 3003 declares no fields; this payload has one, and a tail of "Yz" bytes.
    append(reader, frameOf(3003, 0, hexBytes("01 00 05 59 7A 59 7A 00 00")) + hexBytes(kSampleFrame));
    ASSERT_EQ(2, parse(reader));
    // The undeclared field has an empty name in the schema, so its 5 is stored under ''. The tail
    // must be skipped by the frame's length: a search for the next marker would stop at the "Yz"
    // inside it and take payload for a header.
    EXPECT_EQ("5 3003 258", lua.eval("packets[1].body[''] .. ' ' .. packets[1].method .. ' ' .. packets[2].method"));
}

TEST_F(MessageReadTest, GarbageBeforeAFrameIsSkippedButAStrayMarkerHidesIt)
{
    MessageRead reader(65536);
    // The garbage holds a 'Y' without its 'z' and a 'z' without its 'Y', and neither may count as
    // a marker.
    append(reader, hexBytes("00 61 59 41 62 7A") + hexBytes(kSampleFrame));
    ASSERT_EQ(1, parse(reader));
    EXPECT_EQ("5 ab 1x", lua.eval(kSampleBody));

    append(reader, hexBytes("59") + hexBytes(kSampleFrame));
    EXPECT_EQ(0, parse(reader)) << "the byte after a 'Y' is consumed, the frame's own 'Y' with it";
    // The rest of the hidden frame contains no further 59, so the search runs through it and stops
    // at this new frame.
    append(reader, emptyFrame());
    ASSERT_EQ(1, parse(reader));
    EXPECT_EQ("3003", lua.eval("packets[1].method"));
}

TEST_F(MessageReadTest, AValidationFailureSkipsOnlyItsOwnFrameAndPoisonsNoLaterOne)
{
    MessageRead reader(65536);
    // Field 2 of message 258 is a string; here it is a number.
    const std::string wrong = frameOf(258, 0, hexBytes("03 00 08 13 05 07 04 00 01 00"));
    append(reader, emptyFrame() + wrong + emptyFrame());
    testing::internal::CaptureStdout();
    // A count of 1 and a filled error come from the same call, so a caller has to look at the
    // error even when packets were delivered.
    EXPECT_EQ(1, parse(reader, true)) << "the frame before the bad one is delivered";
    EXPECT_NE(std::string::npos, testing::internal::GetCapturedStdout().find("Err: type is wrong:s"));
    EXPECT_EQ("Err: type is wrong:s", error) << "the bad frame behind it ended the parse";
    // The bad frame was already taken out by the parse that reported it, so this call starts at
    // the third frame and isn't stopped by the old error.
    EXPECT_EQ(1, parse(reader, true)) << "the frame behind the bad one is still there";
    EXPECT_EQ("3003", lua.eval("packets[1].method"));
    append(reader, hexBytes(kSampleFrame));
    EXPECT_EQ(1, parse(reader, true));
    EXPECT_EQ("5 ab 1x", lua.eval(kSampleBody));
    append(reader, wrong);
    EXPECT_EQ(1, parse(reader, false)) << "without validation the types are not compared";
}

TEST_F(MessageReadTest, MalformedFramesFailCleanlyAndAreSkipped)
{
    // F0 93 09 is the varint of 150000 (112 + 19 * 128 + 9 * 16384), which matches the string. The
    // body is well formed, and only its size can make it fail.
    std::string huge = hexBytes("01 01 F0 93 09") + std::string(150000, 'h'); // inflates past 102,400 bytes
    // The first seven cases break the body, the eighth has no room even for the flag, and the last
    // four fail around the inflation. In the list case FF announces 255 rows while a single value
    // byte follows.
    const struct
    {
        const char* what;
        std::string frame;
    } cases[] = {
        {"type code 5 in a body", frameOf(3998, 0, hexBytes("01 05 00"))},
        {"varint of six bytes", frameOf(3998, 0, hexBytes("01 00 80 80 80 80 80 01"))},
        {"string past the payload", frameOf(3998, 0, hexBytes("01 01 05 61 62"))},
        {"more descriptors than payload", frameOf(3998, 0, hexBytes("05 00"))},
        {"list rows past the payload", frameOf(3998, 0, hexBytes("01 03 00 00 FF 01 00 01"))},
        {"32-bit string length past the payload", frameOf(3998, 0, hexBytes("01 04 FF FF FF 7F 61"))},
        {"flag without a body", frameOf(3998, 0, "")},
        {"length field of 0", hexBytes("59 7A 00 9E 0F 00 00 00 00")},
        {"zlib garbage", frameOf(3998, 1, hexBytes("01 02 03 04"))},
        {"compressed nothing", frameOf(3998, 1, "")},
        {"inflates past the largest body", frameOf(3998, 1, compressed(huge))},
        {"inflates to nothing", frameOf(3998, 1, compressed(""))},
    };
    for (const auto& c : cases) {
        MessageRead reader(65536);
        // The good frame behind also catches a decoder that reads past its payload: it could fill
        // the missing bytes from here, and the bad frame would pass or this one would be damaged.
        append(reader, c.frame + emptyFrame());
        // With no packet before the bad frame the result is the failure code. Further down, where
        // a good frame precedes it, the result is the count 1 and only the error text tells of the
        // failure.
        EXPECT_EQ(MessageRead::kFailed, parse(reader)) << c.what;
        EXPECT_FALSE(error.empty()) << c.what;
        EXPECT_EQ(1, parse(reader)) << c.what << ": the next frame is delivered";
        EXPECT_EQ("3003", lua.eval("packets[1].method")) << c.what;
        EXPECT_EQ(0u, reader.receiveStream().read_available_space()) << c.what;

        // A good frame just before the bad one in the same parse is delivered too.
        append(reader, hexBytes(kSampleFrame) + c.frame + emptyFrame());
        EXPECT_EQ(1, parse(reader)) << c.what << ": the frame before";
        EXPECT_EQ("258", lua.eval("packets[1].method")) << c.what;
        EXPECT_FALSE(error.empty()) << c.what;
        EXPECT_EQ(1, parse(reader)) << c.what << ": the frame behind";
        EXPECT_EQ("3003", lua.eval("packets[1].method")) << c.what;
        EXPECT_EQ(0u, reader.receiveStream().read_available_space()) << c.what;
    }
}

TEST_F(MessageReadTest, AnInflatedBodyMustFitTheInflateStream)
{
    // 90 4E is the varint of 10000 (16 + 78 * 128), so the body has 10004 bytes. The repeated
    // letter compresses so well that the frame itself fits both receive streams, and only the
    // inflated size makes the difference.
    const std::string body = hexBytes("01 01 90 4E") + std::string(10000, 'i');
    for (uint32_t bufferSize : {4096u, 65536u}) {
        MessageRead reader(bufferSize);
        append(reader, frameOf(3998, 1, compressed(body)));
        EXPECT_EQ(bufferSize > body.size() ? 1 : MessageRead::kFailed, parse(reader)) << bufferSize;
    }
}

TEST_F(MessageReadTest, AFrameLargerThanTheReceiveStreamIsReportedAndTheStreamEmptied)
{
    // A stream of 64 bytes holds 63: a whole frame of 9 header bytes and L = 54 at most.
    for (uint32_t stringBytes : {50u, 51u}) {
        MessageRead reader(64);
        // L = flag + count + descriptor + varint + the string.
        const std::string frame = frameOf(3998, 0, hexBytes("01 01") + char(stringBytes) + std::string(stringBytes, 's'));
        // Twenty bytes contain the full header, so the size can be judged before the rest arrives.
        // With 50 string bytes L is 1 + 1 + 1 + 1 + 50 = 54 and the frame has 63 bytes; with 51 it
        // has 64.
        append(reader, frame.substr(0, 20));
        if (stringBytes == 50) {
            EXPECT_EQ(0, parse(reader));
            append(reader, frame.substr(20));
            EXPECT_EQ(1, parse(reader));
        } else {
            // The parse has to report this at once. Waiting would never end, because the missing
            // bytes can't fit into the stream.
            EXPECT_EQ(MessageRead::kFrameTooLarge, parse(reader));
            EXPECT_EQ(0u, reader.receiveStream().read_available_space());
        }
    }
    MessageRead reader(64);
    // The largest possible length field. Added to the 9 header bytes in 32 bits it would wrap
    // around to 8 and look like a tiny frame, yet it has to be reported as too large.
    append(reader, hexBytes("59 7A 00 9E 0F FF FF FF FF 00 01 02"));
    EXPECT_EQ(MessageRead::kFrameTooLarge, parse(reader));
    EXPECT_EQ("frame larger than the receive stream", error);
    EXPECT_EQ(0u, reader.receiveStream().read_available_space());
    append(reader, emptyFrame());
    EXPECT_EQ(1, parse(reader));

    // A frame just before such a header is delivered first; the next parse reports the header.
    append(reader, emptyFrame() + hexBytes("59 7A 00 9E 0F FF FF FF FF 00 01 02"));
    EXPECT_EQ(1, parse(reader));
    EXPECT_EQ("3003", lua.eval("packets[1].method"));
    EXPECT_EQ(MessageRead::kFrameTooLarge, parse(reader));
    EXPECT_EQ(0u, reader.receiveStream().read_available_space());
}

TEST_F(MessageReadTest, PerPacketTraceLinesComeOnlyWithTheDebugSetting)
{
    // Two packets, one of them compressed with a 32-bit string, and half a frame.
    const std::string stream = hexBytes(kSampleFrame) + frameOf(3001, 1, compressed(hexBytes("01 04 02 00 00 00 6F 6B")))
        + hexBytes(kSampleFrame).substr(0, 12);
    // The first trace line is the number of bytes waiting in the stream, the half frame included.
    const std::string count = std::to_string(stream.size()) + "\n";
    for (bool on : {false, true}) {
        const TraceSetting trace(on);
        MessageRead reader(65536);
        append(reader, stream);
        testing::internal::CaptureStdout();
        EXPECT_EQ(2, parse(reader));
        const std::string out = testing::internal::GetCapturedStdout();
        // With the setting off the parse must print nothing at all, and the same stream must still
        // give two packets.
        if (!on) {
            EXPECT_EQ("", out);
            continue;
        }
        // The byte count, a packet, the inflation's two lines, the string, a packet, the wait.
        EXPECT_EQ(7, std::count(out.begin(), out.end(), '\n')) << out;
        EXPECT_EQ(0u, out.find(count)) << out;
        for (const char* line : {"parse PACKET\n", "uncompress-->before bytes:", "String32 length :: 2\n", "received data is not enough\n"})
            EXPECT_NE(std::string::npos, out.find(line)) << line;
    }
}

TEST_F(MessageReadTest, EncodedBodiesComeBackThroughTheReader)
{
    // Pairs the writer with the reader. Threshold 0 compresses even the small body, while 500
    // leaves it plain and compresses only the 2000-byte string. The third case shows what a list
    // doesn't preserve: -1 returns as 4294967295, '12' as a number and 3.5 as 3. An empty list
    // returns with one row and no columns.
    const struct
    {
        const char* body;
        int32_t threshold;
        const char* expression;
        const char* expected;
    } cases[] = {
        {"{5, 'ab', {1, 'x'}}", 500, kSampleBody, "5 ab 1x"},
        {"{5, 'ab', {1, 'x'}}", 0, kSampleBody, "5 ab 1x"},
        {"{-7, '', {-1, '12', 3.5}}", 500, "packets[1].body.n .. '|' .. packets[1].body.s .. '|' .. packets[1].body.l.data[1][1] .. ' '"
                                           " .. type(packets[1].body.l.data[1][2]) .. ' ' .. packets[1].body.l.data[1][2] .. ' '"
                                           " .. packets[1].body.l.data[1][3] .. ' ' .. packets[1].body.l.head",
         "-7||4294967295 number 12 3 000"},
        {"{1, string.rep('long ', 400), {}}", 500, "#packets[1].body.s .. ' ' .. packets[1].body.l.len .. ' ' .. packets[1].body.l.head", "2000 1 "},
    };
    for (const auto& c : cases) {
        EXPECT_EQ("", lua.run(std::string("wire_body = ") + c.body));
        lua_State* L = lua.state();
        lua_getglobal(L, "wire_body");
        // The body is taken from the top of the stack and stays there, hence the pop afterwards.
        const std::string frame = kite::MessageWrite::packLuaBody(L, 258, c.threshold, 65536, true);
        lua_pop(L, 1);
        ASSERT_FALSE(frame.empty()) << c.body;
        MessageRead reader(65536);
        append(reader, frame);
        ASSERT_EQ(1, parse(reader, true)) << c.body << ": " << error;
        EXPECT_EQ(c.expected, lua.eval(c.expression)) << c.body;
    }
}
