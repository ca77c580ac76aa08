// The atomic dictionary shared by Lua states on threads of their own: writes
// stay invisible until the writer's barrier and the reader's next epoch, the
// last state to publish wins, the version limit holds across states, readers
// racing writers see whole records, and a handle deleted while other states
// still hold its record never frees memory they reach.

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "tests/app/dare/AtomDictStates.h"

using kite::test::AtomState;
using kite::test::AtomThread;

namespace {

// Returns Lua source rather than making a call. The handle is spliced in as text and the name is
// assigned as a global, so the object outlives its chunk and later run, eval or error calls on the
// same state can use it. A second name, such as extra, binds another object beside o.
std::string bindObject(const std::string& handle, const std::string& name = "o")
{
    return name + " = atomdict.new(" + handle + ")";
}

} // namespace

TEST(AtomDictThreads, WritesAreInvisibleUntilTheWritersBarrierAndTheReadersNextEpoch)
{
    AtomState main;
    const std::string h = main.eval("atomdict.new_handle({hp = 100, name = 'a'})");
    AtomThread writer, reader;
    ASSERT_EQ("", writer.run(bindObject(h) + " o.hp = 5 o.name = 'five'"));
    ASSERT_EQ("", reader.run(bindObject(h)));
    EXPECT_EQ("100a", reader.eval("o.hp .. o.name"));
    // Starts a new epoch for the reader only. The writer's 5 and 'five' are still in its own
    // unpublished copy, so the reader picks up 100a again.
    ASSERT_EQ("", reader.run("atomdict.barrier()"));
    EXPECT_EQ("100a", reader.eval("o.hp .. o.name")) << "nothing published yet";

    ASSERT_EQ("", writer.run("atomdict.barrier()"));
    EXPECT_EQ("100a", reader.eval("o.hp .. o.name")) << "the reader's epoch keeps the version it took";
    // main has not bound the record before, so it holds no older version and needs no barrier to
    // see 5five, unlike the reader, which has already read 100a.
    EXPECT_EQ("5five", main.eval("atomdict.new(" + h + ").hp .. atomdict.new(" + h + ").name"))
        << "a state starting an epoch now reads the published version";
    ASSERT_EQ("", reader.run("atomdict.barrier()"));
    EXPECT_EQ("5five", reader.eval("o.hp .. o.name"));
    main.run("atomdict.delete_handle(" + h + ")");
}

TEST(AtomDictThreads, TheLastStateToPublishWins)
{
    AtomState main;
    const std::string h = main.eval("atomdict.new_handle({hp = 100, name = 'a'})");
    AtomThread a, b;
    ASSERT_EQ("", a.run(bindObject(h)));
    ASSERT_EQ("", b.run(bindObject(h)));
    struct Round
    {
        const char* aWrites;
        const char* bWrites;
        bool aFirst;
        const char* expected;
    };
    // The rounds build on each other, so their order matters. Round three starts from 3a: a's copy
    // becomes "3from a", b's becomes 5a, and b publishes last, which loses a's name. Round four
    // starts from 5a: a's copy "5from a" goes out after b's 6a, so b's 6 is lost.
    const std::vector<Round> rounds = {
        {"o.hp = 1", "o.hp = 2", true, "2a"},
        {"o.hp = 3", "o.hp = 4", false, "3a"},
        // Writes are not merged: the whole version published last is current.
        {"o.name = 'from a'", "o.hp = 5", true, "5a"},
        {"o.name = 'from a'", "o.hp = 6", false, "5from a"},
    };
    for (const Round& round : rounds) {
        SCOPED_TRACE(round.expected);
        ASSERT_EQ("", a.run(round.aWrites));
        ASSERT_EQ("", b.run(round.bWrites));
        AtomThread& first = round.aFirst ? a : b;
        AtomThread& second = round.aFirst ? b : a;
        ASSERT_EQ("", first.run("atomdict.barrier()"));
        ASSERT_EQ("", second.run("atomdict.barrier()"));
        // Both states must agree, including the one that published first. Its new epoch began
        // before the other's barrier, yet it is expected to read the later version, so a version
        // is taken at the first access in an epoch and not at the barrier itself.
        EXPECT_EQ(round.expected, a.eval("o.hp .. o.name"));
        EXPECT_EQ(round.expected, b.eval("o.hp .. o.name"));
        // Nothing is waiting to be published here. These barriers end the epochs that the two
        // reads opened, so the next round's writes start in fresh ones.
        ASSERT_EQ("", a.run("atomdict.barrier()"));
        ASSERT_EQ("", b.run("atomdict.barrier()"));
    }
    main.run("atomdict.delete_handle(" + h + ")");
}

TEST(AtomDictThreads, OnceEveryVersionIsHeldWritesOfEveryStateFail)
{
    AtomState main;
    const std::string h = main.eval("atomdict.new_handle({hp = 100})");
    AtomThread a, b;
    // The current version and 16 + 15 unpublished copies.
    ASSERT_EQ("", a.run("objects = {} for i = 1, 16 do objects[i] = atomdict.new(" + h + ") objects[i].hp = i end"));
    ASSERT_EQ("", b.run("objects = {} for i = 1, 15 do objects[i] = atomdict.new(" + h + ") objects[i].hp = i end"));
    // Binding succeeds and only the write fails. The global extra therefore stays bound in each
    // state, and the writes after a's barrier reuse it without binding again.
    EXPECT_EQ("atomdict set hp error", a.error(bindObject(h, "extra") + " extra.hp = 7"));
    EXPECT_EQ("atomdict set hp error", b.error(bindObject(h, "extra") + " extra.hp = 7"));
    EXPECT_EQ("atomdict set hp error", main.error(bindObject(h, "extra") + " extra.hp = 7"));
    ASSERT_EQ("", a.run("atomdict.barrier()"));
    EXPECT_EQ("", b.error("extra.hp = 7")) << "the first state's barrier gave back 16 versions";
    EXPECT_EQ("", main.error("extra.hp = 8"));
    // The order of these two barriers decides the result: b publishes its 7 first and main its 8
    // last. a has read nothing since its own barrier, so it takes the current version, 8.
    ASSERT_EQ("", b.run("atomdict.barrier()"));
    ASSERT_EQ("", main.run("atomdict.barrier()"));
    EXPECT_EQ("8", a.eval("atomdict.new(" + h + ").hp"));
    main.run("atomdict.delete_handle(" + h + ")");
}

TEST(AtomDictThreads, EachStateHasItsOwnObjectLimit)
{
    AtomState main;
    const std::string h = main.eval("atomdict.new_handle({hp = 100})");
    AtomThread a, b;
    // Reading or writing is not needed to reach the limit, as bound objects alone count. The table
    // keeps all 1024 alive, so the next bind in this state fails while b can still bind the same
    // record.
    ASSERT_EQ("", a.run("objects = {} for i = 1, 1024 do objects[i] = atomdict.new(" + h + ") end"));
    EXPECT_EQ("Commit object too many", a.error("atomdict.new(" + h + ")"));
    EXPECT_EQ("100", b.eval("atomdict.new(" + h + ").hp"));
    main.run("atomdict.delete_handle(" + h + ")");
}

// A record per thread that the thread sets when its loop is done: the other
// states keep going until they read it, so the loops overlap however the
// threads are scheduled.
std::string finishedFlags(AtomState& main, int count)
{
    std::string handles;
    for (int i = 0; i < count; ++i)
        handles += (i ? ", " : "") + main.eval("atomdict.new_handle({finished = 0})");
    // The result is a Lua table constructor holding handles, not objects. Each state that runs the
    // text builds its own table and must bind the handles with atomdict.new before reading them.
    return "{" + handles + "}";
}

// Takes bound objects, not handles. A caller has to run a barrier between calls, because within
// one epoch it would keep reading the same version of a flag and never see it change. The closing
// space lets more source be appended directly.
const char* const kAllFinished = "local function allFinished(flags)"
                                 " for _, f in ipairs(flags) do if f.finished ~= 1 then return false end end"
                                 " return true end ";

// Writers publish records whose fields agree (a = v, b = -v, s = v as text)
// while readers read them in every epoch: no state may ever see a mix.
TEST(AtomDictThreads, StatesRacingEachOtherSeeOnlyWholeRecords)
{
    AtomState main;
    const std::string flags = finishedFlags(main, 2);
    const std::string h = main.eval("atomdict.new_handle({a = 0, b = 0, s = '0'})");
    // Copies the three fields into locals before comparing them and counts a mismatch in bad. The
    // initial record passes too: a and b are 0 and s is '0'.
    const std::string check = " local x, y, t = o.a, o.b, o.s if x ~= -y or t ~= tostring(x) then bad = bad + 1 end ";
    std::vector<std::unique_ptr<AtomThread>> threads;
    for (int id = 1; id <= 4; ++id) {
        threads.push_back(std::make_unique<AtomThread>());
        std::string loop = bindObject(h) + " local bad, failed = 0, 0 local handles = " + flags + kAllFinished;
        // Ids 1 and 2 write and 3 and 4 read. A writer's id also picks its flag in handles, so the
        // count given to finishedFlags must match the number of writers.
        if (id <= 2) {
            // The writers' values never overlap: 100001 to 102000 for the first, 200001 to 202000
            // for the second, so fields mixed from both would show. The first check reads the
            // writer's own unpublished copy, the second whatever is current after its barrier. The
            // pcall turns a refused write into a count.
            loop += "for i = 1, 2000 do local v = " + std::to_string(id * 100000) + " + i"
                                                                                    " if not pcall(function() o.a = v o.b = -v o.s = tostring(v) end) then failed = failed + 1 end"
                + check + "atomdict.barrier()" + check + "end"
                                                         " local done = atomdict.new(handles["
                + std::to_string(id) + "]) done.finished = 1 atomdict.barrier()";
        } else {
            // The barrier inside the loop serves both purposes: it moves the reader to newer
            // records and lets it see the writers' flags.
            loop += "local flags = {atomdict.new(handles[1]), atomdict.new(handles[2])}"
                    " repeat"
                + check + "atomdict.barrier()" + check + "until allFinished(flags)";
        }
        threads.back()->startRun(loop + " return bad .. ' ' .. failed");
    }
    for (auto& thread : threads)
        EXPECT_EQ("= 0 0", thread->wait());
    // A value above 100000 can only come from a writer, so this also rules out that the initial
    // zeroes survived.
    EXPECT_EQ("true", main.eval("(function() local o = atomdict.new(" + h + ") return o.a == -o.b and o.a > 100000 end)()"));
    main.run("atomdict.delete_handle(" + h + ") for _, f in ipairs(" + flags + ") do atomdict.delete_handle(f) end");
}

TEST(AtomDictThreads, ARecordDeletedWhileOtherStatesHoldItStaysTheirs)
{
    AtomState main;
    const std::string h = main.eval("atomdict.new_handle({hp = 100, name = 'a'})");
    AtomThread a, b;
    ASSERT_EQ("", a.run(bindObject(h) + " o.hp = 5"));
    ASSERT_EQ("", b.run(bindObject(h)));
    ASSERT_EQ("", main.run("atomdict.delete_handle(" + h + ")"));
    EXPECT_EQ("true", main.eval("atomdict.new_handle({hp = 9}) == " + h)) << "the slot is free for another record";

    EXPECT_EQ("100a", b.eval("o.hp .. o.name"));
    // The first barrier publishes a's hp of 5 to the deleted record. The name is then written on
    // top of that version and published by the second, which gives 5orphan.
    ASSERT_EQ("", a.run("atomdict.barrier() o.name = 'orphan' atomdict.barrier()"));
    ASSERT_EQ("", b.run("atomdict.barrier()"));
    EXPECT_EQ("5orphan", b.eval("o.hp .. o.name")) << "the two states still share the deleted record";
    // The same handle text now leads to the new record, while b's older object o stays with the
    // deleted one.
    EXPECT_EQ("9", b.eval("atomdict.new(" + h + ").hp"));
    a.reopen();
    // The version b reads here was written by a, so it must not go away when a reopens.
    EXPECT_EQ("5orphan", b.eval("o.hp .. o.name"));
    b.reopen();
    main.run("atomdict.delete_handle(" + h + ")");
}

// One state makes and deletes records in a slot over and over while three
// others bind to that slot, read, write and let their objects go.
TEST(AtomDictThreads, HandlesDeletedWhileOtherStatesBindToThemFreeNothingInUse)
{
    AtomState main;
    const std::string flags = finishedFlags(main, 3);
    // Makes and deletes a record just to learn the handle of a free slot. The flags must exist
    // before this, or one of them would take the slot that the main loop expects to get back.
    const std::string h = main.eval("(function() local h = atomdict.new_handle({}) atomdict.delete_handle(h) return h end)()");
    std::vector<std::unique_ptr<AtomThread>> threads;
    for (int id = 1; id <= 3; ++id) {
        threads.push_back(std::make_unique<AtomThread>());
        // Binding may fail because the slot can be empty at that moment, hence the pcall. The
        // writes repeat values derived from id (7 gives 14 and 'r7'), so the record stays
        // consistent whoever publishes last. Regular collections release the dropped objects while
        // the race is still on.
        threads.back()->startRun("local bad = 0 for i = 1, 1500 do"
                                 " local ok, o = pcall(atomdict.new, "
                                 + h + ")"
                                       " if ok then"
                                       "  if o.twice ~= 2 * o.id or o.name ~= 'r' .. o.id then bad = bad + 1 end"
                                       "  o.twice = o.id * 2 o.name = 'r' .. o.id"
                                       " end"
                                       " atomdict.barrier()"
                                       " if i % 50 == 0 then collectgarbage() end"
                                       " end"
                                       " local done = atomdict.new(("
                                 + flags + ")[" + std::to_string(id) + "])"
                                                                       " done.finished = 1 atomdict.barrier() return bad");
    }
    // The assert demands the same slot in every round, even while workers still hold the record
    // deleted before. The loop ends only through the workers' flags, which its barrier lets main
    // see.
    ASSERT_EQ("", main.run(std::string(kAllFinished) + "local flags = {} for i, f in ipairs(" + flags + ") do"
                                                                                                        " flags[i] = atomdict.new(f) end"
                                                                                                        " local k = 0 repeat k = k + 1"
                                                                                                        " local h = atomdict.new_handle({id = k, twice = 2 * k, name = 'r' .. k})"
                                                                                                        " assert(h == "
                           + h + ")"
                                 " atomdict.delete_handle(h) atomdict.barrier()"
                                 " until allFinished(flags)"));
    for (auto& thread : threads)
        EXPECT_EQ("= 0", thread->wait());
    main.run("for _, f in ipairs(" + flags + ") do atomdict.delete_handle(f) end");
}
