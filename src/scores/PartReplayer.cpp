/*
 * Plays one recording in a headless session and gathers what came out of it: the messages sent,
 * the files left behind and whether the run matched the recording. The data folder and the random
 * seed are set before the session exists, so the game starts from the recorded state. Each step
 * then advances the session, the input feed and the recorder by the same frame. The log and the
 * end files are read only after the session has been destroyed.
 */
#include "scores/PartReplayer.h"

#include <cstdio>
#include <fstream>
#include <iterator>

#include "drive/HeadlessSession.h"
#include "drive/InputFeed.h"
#include "drive/RunRecorder.h"
#include "engine/base/Random.h"
#include "engine/storage/FileUtils.h"

namespace numora::scores {

namespace {

std::string readWhole(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

}  // namespace

PartOutcome replayPart(const InputRecording& recording, const std::string& dataDir, bool stopAtGameEnd) {
    PartOutcome out;
    auto& files = engine::FileUtils::shared();
    files.setWritablePath(dataDir);
    if (!restoreDataFiles(recording, out.failure)) return out;
    engine::Random::shared().seed(recording.seed);

    const std::string log = dataDir + "verify-messages.jsonl";
    {
        HeadlessSession session(recording.windowWidth, recording.windowHeight);
        if (!session.nativeSide().openLog(log)) {
            out.failure = "cannot open the message log";
            return out;
        }
        RunRecorder recorder(session.nativeSide(), session.sound());
        recorder.setExpected(&recording);
        InputFeed feed;
        // The feed gets all the events before launch; the loop then only tells it which frame was
        // reached.
        for (const InputEvent& e : recording.events) feed.add(e);
        if (!session.launch()) {
            out.failure = "the game failed to start";
            return out;
        }
        // Frame 0 is the state right after launch, before any step, and is handed to both before
        // the loop begins.
        feed.afterFrame(0);
        recorder.afterFrame(0);
        // The log is flushed a line at a time: once a second of game time, look at what came.
        std::ifstream watch;
        int submissions = 0;
        bool gameOver = false;
        while (session.frame() < recording.endFrame && !recorder.diverged() && !gameOver) {
            session.step();
            feed.afterFrame(session.frame());
            recorder.afterFrame(session.frame());
            if (stopAtGameEnd && session.frame() % 60 == 0) {
                if (!watch.is_open()) watch.open(log);
                // Reading to the end of the log leaves the stream in a failed state; without
                // clearing it, lines written later would not be seen.
                watch.clear();
                std::string line;
                while (std::getline(watch, line))
                    if (line.find("\"submitScoreReceiver\"") != std::string::npos) ++submissions;
                // Looked at every 60 frames, so the replay can run on for up to 59 frames after
                // the second submission.
                gameOver = submissions >= 2;
            }
        }
        // Finishing belongs to a run that reached the recorded end; one stopped at the game's end
        // or by a divergence has not.
        if (!recorder.diverged() && !gameOver) recorder.finish(session.frame());
        out.stoppedAtGameEnd = gameOver;
        out.frames = session.frame();
        out.diverged = recorder.diverged();
        if (out.diverged) out.failure = recorder.divergence();
        recorder.detach();
        session.nativeSide().closeLog();
        // The session ends here as closing the program does: what it saves then is part of the end.
    }
    // Set for a diverged run too: it says that the replay ran, not that it matched.
    out.played = true;
    const std::string text = readWhole(log);
    std::size_t start = 0;
    while (start < text.size()) {
        std::size_t end = text.find('\n', start);
        if (end == std::string::npos) end = text.size();
        // Empty lines are dropped, and a last line without a line feed is still kept.
        if (end > start) out.messages.push_back(text.substr(start, end - start));
        start = end + 1;
    }
    std::remove(log.c_str());
    InputRecording end;
    captureDataFiles(end);
    out.endFiles = std::move(end.files);
    return out;
}

}  // namespace numora::scores
