// A submission body as any client may send it; what reads back is handed on as a verifier job.
#include <cstdint>
#include <cstdlib>
#include <string>

#include "scores/ScoresJson.h"
#include "scores/SubmissionRequest.h"
#include "scores/VerifyJob.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string body(reinterpret_cast<const char*>(data), size);
    numora::scores::SubmissionRequest request;
    std::string error;
    if (request.parse(body, error)) {
        // The job line made of it reads back as the same game.
        numora::scores::VerifyJob job{12345, request.score, request.highest, request.parts};
        numora::scores::VerifyJob back;
        if (!back.parseLine(job.toLine(), error) || back.parts.size() != job.parts.size() ||
            back.score != job.score)
            std::abort();
        for (std::size_t i = 0; i < job.parts.size(); ++i)
            if (back.parts[i].recording != job.parts[i].recording ||
                back.parts[i].number != job.parts[i].number)
                std::abort();
    } else if (error.empty()) {
        std::abort();  // a refusal always says why
    }
    numora::scores::VerifyJob job;
    job.parseLine(body, error);
    numora::scores::Verdict verdict;
    numora::scores::verdictFromLine(body, verdict);
    uint64_t seed;
    numora::scores::scoresjson::parseSeed(body, seed);
    return 0;
}
