// The real service on 127.0.0.1, the real program playing the games it is sent.
#include <linux/inet_diag.h>
#include <linux/netlink.h>
#include <linux/sock_diag.h>
#include <netinet/tcp.h>

#include <regex>

#include "PostgresCluster.h"
#include "ScoresServer.h"
#include "scores/SqliteStore.h"

namespace scorestest {
namespace {

// Frames of a run that plays the bot's whole first game (and some of the next).
constexpr int kWholeGame = 30000;

#ifdef SCORES_ON_POSTGRESQL
// Built twice: on SQLite, and here on a PostgreSQL server of the test's own.
std::string databaseFor(const Scratch&, const std::string& name) { return freshPostgresDatabase(name); }
#else
// Each name becomes a file of its own inside the scratch folder, so servers started under
// different names share no data.
std::string databaseFor(const Scratch& scratch, const std::string& name) {
    return scratch.path() + "/" + name + ".sqlite";
}
#endif

// The longest queue of connections not yet accepted that the TCP socket listening on
// 127.0.0.1:`port` was given (what `ss -lt` shows as Send-Q), from the kernel's socket
// diagnostics; -1 when no such socket is found.
int listenQueueOf(int port) {
    // Diagnostics are asked over a netlink socket. Failing to get one gives -1, the same answer as
    // finding no listening socket, so a caller can't tell the two apart.
    const int nl = socket(AF_NETLINK, SOCK_DGRAM | SOCK_CLOEXEC, NETLINK_SOCK_DIAG);
    if (nl < 0) return -1;
    // Header and request lie next to each other so that one send carries the whole message. The
    // empty braces zero the fields not set below, which leaves the request without a filter on
    // address or port; that choice is made on the replies instead.
    struct {
        nlmsghdr header;
        inet_diag_req_v2 request;
    } ask{};
    ask.header.nlmsg_len = sizeof ask;
    ask.header.nlmsg_type = SOCK_DIAG_BY_FAMILY;
    ask.header.nlmsg_flags = NLM_F_REQUEST | NLM_F_DUMP;
    ask.request.sdiag_family = AF_INET;
    ask.request.sdiag_protocol = IPPROTO_TCP;
    // The states are a bit mask, one bit per TCP state, so this asks for listening sockets alone
    // and the established ones never enter the reply.
    ask.request.idiag_states = 1u << TCP_LISTEN;
    int queue = -1;
    if (send(nl, &ask, sizeof ask, 0) == static_cast<ssize_t>(sizeof ask)) {
        alignas(nlmsghdr) char buf[16384];
        bool done = false;
        // A dump can span several datagrams, and each datagram can hold several messages. The
        // inner loop walks the messages while NLMSG_NEXT lowers `n` by what it passes, and the
        // outer loop receives again until an end or error message sets `done`. The inner break
        // leaves only the for loop, which is why the flag is needed.
        while (!done) {
            ssize_t n = recv(nl, buf, sizeof buf, 0);
            if (n <= 0) break;
            for (auto* h = reinterpret_cast<nlmsghdr*>(buf); NLMSG_OK(h, n); h = NLMSG_NEXT(h, n)) {
                if (h->nlmsg_type == NLMSG_DONE || h->nlmsg_type == NLMSG_ERROR) {
                    done = true;
                    break;
                }
                const auto* m = static_cast<const inet_diag_msg*>(NLMSG_DATA(h));
                // Ports and addresses arrive in network byte order. The port is converted before
                // comparing, while the address is compared with a loopback constant that is itself
                // converted. A socket bound to the wildcard address would not match.
                if (ntohs(m->id.idiag_sport) == port && m->id.idiag_src[0] == htonl(INADDR_LOOPBACK))
                    queue = static_cast<int>(m->idiag_wqueue);  // for a listening socket: its backlog
            }
        }
    }
    close(nl);
    return queue;
}

// One server and one database serve every test of this suite, so players, games and board entries
// left by one test are visible to the next. Tests therefore create their own players, and may not
// expect a board to hold only their own games. The client is the one thing made afresh for each
// test.
class ServiceTest : public testing::Test {
  protected:
    static void SetUpTestSuite() {
        scratch_ = new Scratch();
        // The rate is set far above what these tests send, so that no request here is refused for
        // coming too often. Limits have tests with servers of their own.
        server_ = new ScoresServer(databaseFor(*scratch_, "service"), {"--rate-per-minute", "100000"});
    }
    static void TearDownTestSuite() {
        // The server is stopped before the scratch folder is deleted, since on SQLite its database
        // file lives in that folder. The exit code is checked here once for the whole suite.
        EXPECT_EQ(server_->stop(), 0) << "numora-scores did not stop cleanly on SIGTERM";
        delete server_;
        delete scratch_;
    }
    void SetUp() override { client_ = server_->client(); }

    static Scratch* scratch_;
    static ScoresServer* server_;
    std::unique_ptr<httplib::Client> client_;
};
Scratch* ServiceTest::scratch_ = nullptr;
ScoresServer* ServiceTest::server_ = nullptr;

TEST_F(ServiceTest, HealthAnswers) {
    auto res = client_->Get("/api/v1/health");
    ASSERT_TRUE(res);
    EXPECT_EQ(res->status, 200);
}

TEST_F(ServiceTest, BotGameAcceptedWithTheScoreTheProgramShowedThenRefusedTheSecondTime) {
    Player p = Player::create(*client_, "Bot One");
    // The list holds the frames of each run, so a single entry means the game is recorded in one
    // part. A negative score marks a game that had not ended when the frames ran out, which the
    // next line catches before anything is submitted.
    auto [game, seed, played] = playRankedGameAcross(p, *client_, {kWholeGame});
    ASSERT_GE(played.score, 0) << "the bot's game did not end";
    const std::string body = submissionBody(played.parts, played.score, played.highest);
    auto res = p.submit(*client_, game, body);
    ASSERT_TRUE(res);
    ASSERT_EQ(res->status, 201) << res->body;
    Json::Value v = parseJson(res->body);
    // The server's figures must equal those the program reported while playing, not merely be
    // present in the answer.
    EXPECT_EQ(v["score"].asInt64(), played.score);
    EXPECT_EQ(v["highest"].asInt64(), played.highest);

    // The very same body is sent again, so the only thing that has changed is that the game is
    // already settled. The entries read afterwards show that the refusal added no second line.
    auto again = p.submit(*client_, game, body);
    ASSERT_TRUE(again);
    EXPECT_EQ(again->status, 409);
    EXPECT_EQ(parseJson(again->body)["error"], "already_submitted");

    auto mine = client_->Get("/api/v1/players/me/entries", p.auth());
    ASSERT_TRUE(mine && mine->status == 200);
    Json::Value entries = parseJson(mine->body)["entries"];
    ASSERT_EQ(entries.size(), 1u);
    EXPECT_EQ(entries[0]["score"].asInt64(), played.score);
}

TEST_F(ServiceTest, GameAcrossTwoRestartsIsAccepted) {
    Player p = Player::create(*client_, "Restarter");
    // Three runs give three parts: 900 frames, 900 more after a restart, then as many as it takes
    // to finish. The game must outlast the first 1800 frames for the later parts to have something
    // to resume.
    auto [game, seed, played] = playRankedGameAcross(p, *client_, {900, 900, kWholeGame});
    ASSERT_GE(played.score, 0);
    // A part that resumes a game carries the saved file in its record. Without this check the test
    // could pass on a program that simply began anew after the restart.
    ASSERT_NE(played.parts[1].find("file savedata.json"), std::string::npos)
        << "part 2 did not resume a game";
    auto res = p.submit(*client_, game, submissionBody(played.parts, played.score, played.highest));
    ASSERT_TRUE(res);
    EXPECT_EQ(res->status, 201) << res->body;
}

// Every way of changing a played game, and what the server says.
TEST_F(ServiceTest, TamperedGamesAreRefusedWithTheirReasons) {
    Player p = Player::create(*client_, "Tamperer");
    // Game A has three parts, so there is a middle one to alter, drop or swap. Game B is played by
    // the same player and only lends its second part, so that a foreign part can't be told by its
    // owner.
    auto [gameA, seedA, a] = playRankedGameAcross(p, *client_, {900, 900, kWholeGame});
    auto [gameB, seedB, b] = playRankedGameAcross(p, *client_, {900, kWholeGame});
    ASSERT_GE(a.score, 0);
    ASSERT_GE(b.score, 0);

    // Searching for a newline followed by the prefix matches only at the start of a line, so the
    // line must exist and can't be the record's first. Both newlines around it are kept: in
    // "x\nseed 5\ny" `at` is 1 and `end` is 8, and replacing the seed line gives "x\nseed 6\ny".
    auto replaceLine = [](std::string rec, const std::string& prefix, const std::string& line) {
        const std::size_t at = rec.find("\n" + prefix);
        const std::size_t end = rec.find('\n', at + 1);
        return rec.substr(0, at + 1) + line + rec.substr(end);
    };
    // Every touch moved 37 points to the right (in the middle part: all of it is the game's).
    auto moveTouches = [](const std::string& rec) {
        std::istringstream in(rec);
        std::string out, line;
        // The fourth group is the coordinate that gets moved; the others are copied back
        // unchanged. Lines that don't match as a whole pass through untouched, as do touches whose
        // first number is 0. A coordinate of 120.5 is written back as 157.500000, because
        // std::to_string prints six decimals.
        std::regex touch(R"(touch (\d+) (\w+) (\d+) ([-0-9.e]+) (.*))");
        while (std::getline(in, line)) {
            std::smatch m;
            if (std::regex_match(line, m, touch) && std::stoull(m[1]) > 0)
                line = "touch " + m[1].str() + " " + m[2].str() + " " + m[3].str() + " " +
                       std::to_string(std::stod(m[4]) + 37) + " " + m[5].str();
            out += line + "\n";
        }
        return out;
    };
    // One altered submission and the error code it must earn. An empty `numbers` leaves the
    // numbering of the parts to submissionBody, while a filled one states it outright, as {1, 3}
    // does to leave a visible gap.
    struct Case {
        const char* what;
        std::vector<std::string> parts;
        int64_t score, highest;
        std::vector<int> numbers;
        const char* code;
    };
    auto seedLine = [](uint64_t s) { return "seed " + std::to_string(s); };
    // Each case departs from the honest record of game A in one respect, so that its code points
    // to one cause. The same two parts appear twice on purpose: numbered 1 and 3 they show a gap,
    // and renumbered without one they must still be caught because the second doesn't continue the
    // first.
    const std::vector<Case> cases = {
        {"a score one better", a.parts, a.score + 1, a.highest, {}, "score_mismatch"},
        {"a higher number", a.parts, a.score, a.highest + 1, {}, "score_mismatch"},
        {"touches moved",
         {a.parts[0], moveTouches(a.parts[1]), a.parts[2]},
         a.score,
         a.highest,
         {},
         "replay_diverged"},
        {"another seed",
         {replaceLine(a.parts[0], "seed ", seedLine(seedA + 1)), a.parts[1], a.parts[2]},
         a.score,
         a.highest,
         {},
         "seed_changed"},
        {"the middle part left out", {a.parts[0], a.parts[2]}, a.score, a.highest, {1, 3}, "part_missing"},
        {"the middle part left out, renumbered",
         {a.parts[0], a.parts[2]},
         a.score,
         a.highest,
         {},
         "part_from_another_game"},
        {"a part of another game",
         {a.parts[0], b.parts[1], a.parts[2]},
         a.score,
         a.highest,
         {},
         "part_from_another_game"},
        {"the last part left out", {a.parts[0], a.parts[1]}, a.score, a.highest, {}, "game_not_finished"},
        {"another program",
         {replaceLine(a.parts[0], "program ", "program 9.9.9"), a.parts[1], a.parts[2]},
         a.score,
         a.highest,
         {},
         "program_version_unknown"},
        {"not a recording", {"hello"}, a.score, a.highest, {}, "record_unreadable"},
    };
    // Every case goes to the same game, which works only while a refusal leaves it open. Were one
    // of them accepted, the following ones would be answered as already submitted instead of with
    // their own codes.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        auto res = p.submit(*client_, gameA, submissionBody(c.parts, c.score, c.highest, c.numbers));
        ASSERT_TRUE(res);
        EXPECT_EQ(res->status, 422) << res->body;
        EXPECT_EQ(parseJson(res->body)["error"], c.code) << res->body;
        // Besides the code for programs, a refusal has to carry a reason in words; its wording is
        // left free.
        EXPECT_FALSE(parseJson(res->body)["reason"].asString().empty());
    }
    // Refused games stay open: the honest record is still taken, once.
    auto honest = p.submit(*client_, gameA, submissionBody(a.parts, a.score, a.highest));
    ASSERT_TRUE(honest);
    EXPECT_EQ(honest->status, 201) << honest->body;
    (void)gameB;
}

}  // namespace
}  // namespace scorestest

namespace scorestest {
namespace {

// Three fresh games guarantee at least three entries per board, however many other tests ran
// before. The long reading of each board then serves as the reference against which the short
// reading and the neighbourhoods are compared.
TEST_F(ServiceTest, BoardsReadBackInOrderWithTheirRanks) {
    std::vector<int64_t> games;
    for (const char* name : {"Ranker A", "Ranker B", "Ranker C"}) {
        Player p = Player::create(*client_, name);
        auto [game, seed, played] = playRankedGameAcross(p, *client_, {kWholeGame});
        auto res = p.submit(*client_, game, submissionBody(played.parts, played.score, played.highest));
        ASSERT_TRUE(res && res->status == 201) << (res ? res->body : "no answer");
        games.push_back(game);
    }
    for (int board : {0, 1}) {
        SCOPED_TRACE(board);
        // A limit above the maximum is not an error: 1000 is answered with 200 and at most 100
        // entries, unlike the malformed limits further down.
        auto res = client_->Get(("/api/v1/leaderboards/" + std::to_string(board) + "?limit=1000").c_str());
        ASSERT_TRUE(res && res->status == 200);
        Json::Value entries = parseJson(res->body)["entries"];
        ASSERT_GE(entries.size(), 3u);
        ASSERT_LE(entries.size(), 100u);
        for (Json::ArrayIndex i = 0; i < entries.size(); ++i) {
            // Ranks count lines from 1 without gaps or repeats, so two entries of equal value
            // still get different ranks.
            EXPECT_EQ(entries[i]["rank"].asInt64(), static_cast<int64_t>(i) + 1);
            EXPECT_TRUE(entries[i]["name"].isString());
            EXPECT_TRUE(std::regex_match(entries[i]["at"].asString(),
                                         std::regex(R"(\d{4}-\d\d-\d\dT\d\d:\d\d:\d\dZ)")));
            if (i > 0) {
                EXPECT_LE(entries[i]["value"].asInt64(), entries[i - 1]["value"].asInt64());
            }
        }
        // limit=2 is the first two lines of the board.
        auto two = client_->Get(("/api/v1/leaderboards/" + std::to_string(board) + "?limit=2").c_str());
        ASSERT_TRUE(two && two->status == 200);
        Json::Value top2 = parseJson(two->body)["entries"];
        ASSERT_EQ(top2.size(), 2u);
        // Comparing whole JSON values covers every field at once, so a difference in name, time or
        // rank fails as well as one in value.
        EXPECT_EQ(top2[0], entries[0]);
        EXPECT_EQ(top2[1], entries[1]);
        // Each game's neighbourhood puts it at the rank the board shows.
        for (int64_t game : games) {
            auto around = client_->Get(("/api/v1/leaderboards/" + std::to_string(board) + "/around/" +
                                        std::to_string(game) + "?radius=1")
                                           .c_str());
            ASSERT_TRUE(around && around->status == 200) << (around ? around->body : "");
            Json::Value v = parseJson(around->body);
            const int64_t rank = v["rank"].asInt64();
            bool found = false;
            for (const Json::Value& e : v["entries"]) {
                // Rank 3 stands at index 2 of the long reading. The neighbours may be games of
                // other tests, so they are looked up by rank and not among `games`.
                EXPECT_EQ(e, entries[static_cast<Json::ArrayIndex>(e["rank"].asInt64() - 1)]);
                if (e["game"].asInt64() == game) {
                    found = true;
                    EXPECT_EQ(e["rank"].asInt64(), rank);
                }
            }
            EXPECT_TRUE(found);
        }
    }
    // Zero, a negative number, a word and an empty value are each refused outright and not
    // replaced by a default.
    for (const char* bad : {"0", "-1", "x", ""}) {
        auto res = client_->Get((std::string("/api/v1/leaderboards/0?limit=") + bad).c_str());
        ASSERT_TRUE(res);
        EXPECT_EQ(res->status, 400) << bad;
    }
    auto res = client_->Get("/api/v1/leaderboards/2?limit=3");
    ASSERT_TRUE(res);
    EXPECT_EQ(res->status, 404);
}

// Clients that arrive together all wait in the listening queue: one left out of it thinks itself
// connected and waits a second or more for the kernel to retry the handshake.
TEST_F(ServiceTest, NewConnectionsQueueAsLongAsTheSystemAllowsAndAreAllServed) {
    // The kernel silently cuts the backlog passed to listen() down to this setting. With SOMAXCONN
    // at 4096 and the setting at 128, the socket has to show 128; a smaller number means the
    // server asked for less than it could have.
    const int system = std::stoi(readFile("/proc/sys/net/core/somaxconn"));
    EXPECT_EQ(listenQueueOf(server_->port()), std::min(SOMAXCONN, system));
    // 64 keep-alive clients at once (a proxy's connections after a restart), each reading a board.
    std::vector<int> clients;
    for (int i = 0; i < 64; ++i) {
        const int s = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        sockaddr_in a{};
        a.sin_family = AF_INET;
        a.sin_port = htons(static_cast<uint16_t>(server_->port()));
        a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        // connect() returns once the kernel has completed the handshake, whether or not the server
        // has accepted the connection yet. All 64 are opened before any request is sent, so they
        // pile up together.
        ASSERT_EQ(connect(s, reinterpret_cast<sockaddr*>(&a), sizeof a), 0);
        clients.push_back(s);
    }
    const std::string read = "GET /api/v1/leaderboards/0?limit=1 HTTP/1.1\r\nHost: x\r\n\r\n";
    // All requests go out before the first answer is read, so no client waits for another one to
    // be finished.
    for (int s : clients) ASSERT_EQ(send(s, read.data(), read.size(), 0), static_cast<ssize_t>(read.size()));
    for (int s : clients) {
        char buf[64] = {0};
        // The status line up to its code, "HTTP/1.1 200", is 12 characters long. Reading one byte
        // less than the zeroed buffer holds keeps a terminating zero at its end, which the
        // conversion to std::string relies on.
        EXPECT_GT(recv(s, buf, sizeof buf - 1, 0), 12);
        EXPECT_EQ(std::string(buf).substr(0, 12), "HTTP/1.1 200");
        close(s);
    }
}

TEST_F(ServiceTest, OnlyTheTokensOwnerPlaysAndNamesAreChecked) {
    Player owner = Player::create(*client_, "Owner");
    Player other = Player::create(*client_, "Other");
    auto [game, seed] = owner.startGame(*client_);
    (void)seed;
    // This is no finished game, yet the answers below are 403 and 401 and not the 422 of a bad
    // record: who is asking gets settled before the record is judged.
    const std::string body = submissionBody({"numora-recording 1\n"}, 1, 1);
    auto theirs = other.submit(*client_, game, body);
    ASSERT_TRUE(theirs);
    EXPECT_EQ(theirs->status, 403);
    // A token that belongs to no player gives 401, as a missing one does, whereas a valid token of
    // the wrong player gives 403.
    Player nobody{std::string(64, 'a'), 0};
    auto unknown = nobody.submit(*client_, game, body);
    ASSERT_TRUE(unknown);
    EXPECT_EQ(unknown->status, 401);
    auto noToken = client_->Post("/api/v1/games", "{}", "application/json");
    ASSERT_TRUE(noToken);
    EXPECT_EQ(noToken->status, 401);

    // In turn: empty, space at either end, doubled space, control characters, an invalid UTF-8
    // sequence, the right-to-left override U+202E before other text, and 25 letters, which is too
    // long. The override literal is split because the "e" of "evil" would otherwise be read as
    // another hex digit of the escape.
    for (const char* name : {"", " lead", "trail ", "two  spaces", "tab\there", "bell\a", "\xC0\xAF",
                             "\xE2\x80\xAE"
                             "evil",
                             "abcdefghijklmnopqrstuvwxy"}) {
        // Sent both escaped and as raw bytes; invalid UTF-8 only raw, as the writer mends it.
        std::vector<std::string> bodies = {"{\"name\":\"" + std::string(name) + "\"}"};
        if (std::string(name) != "\xC0\xAF")
            bodies.push_back("{\"name\":" + Json::valueToQuotedString(name) + "}");
        // Either form may fail while the JSON is read or when the name is checked; the test asks
        // only for a 400 with an error field.
        for (const std::string& body : bodies) {
            auto res = client_->Post("/api/v1/players", body, "application/json");
            ASSERT_TRUE(res);
            EXPECT_EQ(res->status, 400) << body;
            EXPECT_NE(res->body.find("\"error\""), std::string::npos);
        }
    }
    // Printable names of other scripts are welcome, and come back as they were sent.
    Player intl = Player::create(*client_, "Zoë 小明 ☃");
    auto mine = client_->Get("/api/v1/players/me/entries", intl.auth());
    ASSERT_TRUE(mine && mine->status == 200);
    EXPECT_EQ(parseJson(mine->body)["name"].asString(), "Zoë 小明 ☃");
}

// A separate server with small limits.
TEST(ServiceLimitsTest, BodiesAreBoundedAndStartsAreRateLimited) {
    Scratch scratch;
    ScoresServer server(databaseFor(scratch, "limits"),
                        {"--rate-per-minute", "6", "--max-body-bytes", "65536"});
    auto c = server.client();
    Player p = Player::create(*c, "Limited");
    int created = 0, limited = 0;
    // Three accepted and seven refused add up to the ten sent, so no start got a third kind of
    // answer. The figures are exact only if the loop ends before the per-minute allowance renews.
    for (int i = 0; i < 10; ++i) {
        auto res = c->Post("/api/v1/games", p.auth(), "{}", "application/json");
        ASSERT_TRUE(res);
        if (res->status == 201) ++created;
        if (res->status == 429) {
            ++limited;
            EXPECT_FALSE(res->get_header_value("Retry-After").empty());
        }
    }
    // Per player: half the address's figure.
    EXPECT_EQ(created, 3);
    EXPECT_EQ(limited, 7);
    // Board reads are not limited.
    for (int i = 0; i < 200; ++i) {
        auto res = c->Get("/api/v1/leaderboards/0?limit=10");
        ASSERT_TRUE(res);
        ASSERT_EQ(res->status, 200);
    }
    // 70000 bytes exceed the 65536 allowed, and the answer is about size although the body is
    // nothing but blanks. The player has used up the allowance for starting games by now, yet this
    // is not answered with 429.
    auto big = p.submit(*c, 1, std::string(70000, ' '));
    ASSERT_TRUE(big);
    EXPECT_EQ(big->status, 413);
    EXPECT_EQ(server.stop(), 0);
}

}  // namespace
}  // namespace scorestest

namespace scorestest {
namespace {

// A client that starts a request and goes quiet is dropped, and others are served meanwhile.
TEST(ServiceLimitsTest, AClientThatGoesQuietIsDropped) {
    Scratch scratch;
    // Four threads against three quiet clients leave one free to serve others. Raising the number
    // of quiet clients to four would break the health request below.
    ScoresServer server(databaseFor(scratch, "quiet"), {"--client-seconds", "1", "--threads", "4"});
    std::vector<int> quiet;
    for (int i = 0; i < 3; ++i) {
        const int s = socket(AF_INET, SOCK_STREAM, 0);
        sockaddr_in a{};
        a.sin_family = AF_INET;
        a.sin_port = htons(static_cast<uint16_t>(server.port()));
        a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        ASSERT_EQ(connect(s, reinterpret_cast<sockaddr*>(&a), sizeof a), 0);
        // The header promises 100 bytes of body and only 4 follow, so the server is left waiting
        // for 96 that never come.
        const std::string half =
            "POST /api/v1/players HTTP/1.1\r\nHost: x\r\nContent-Length: 100\r\n\r\n{\"na";
        ASSERT_EQ(send(s, half.data(), half.size(), 0), static_cast<ssize_t>(half.size()));
        quiet.push_back(s);
    }
    // Served while the quiet ones hold their threads.
    auto res = server.client()->Get("/api/v1/health");
    ASSERT_TRUE(res);
    EXPECT_EQ(res->status, 200);
    for (int s : quiet) {
        // The receive timeout keeps a server that never gives up from hanging the test: recv then
        // returns -1 after 5 seconds. Zero means the connection was closed and a positive count
        // means an answer came, and both are accepted.
        timeval wait{5, 0};
        setsockopt(s, SOL_SOCKET, SO_RCVTIMEO, &wait, sizeof wait);
        const auto before = std::chrono::steady_clock::now();
        // The request is given up after a second: an error answer or the connection closed.
        char buf[512];
        const ssize_t n = recv(s, buf, sizeof buf, 0);
        EXPECT_GE(n, 0) << "the server still waits for the quiet client";
        // Four seconds leave ample room above the server's one, yet stay below the 5 of the
        // receive timeout.
        EXPECT_LT(std::chrono::steady_clock::now() - before, std::chrono::seconds(4));
        if (n > 0) {
            EXPECT_EQ(std::string(buf, static_cast<std::size_t>(n)).substr(0, 9), "HTTP/1.1 ");
        }
        close(s);
    }
    EXPECT_EQ(server.stop(), 0);
}

}  // namespace
}  // namespace scorestest
