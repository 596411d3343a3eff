/*
 * Makes a new HTTP client for each request and runs the callback before send() returns, on the
 * calling thread. forOverlay() uses that as it is or wraps it in ThreadedTransport.
 */
#include "scores/client/HttplibTransport.h"

#include <httplib.h>

#include "scores/client/ThreadedTransport.h"

namespace numora::scores {

HttplibTransport::HttplibTransport(std::string url, int connectSeconds, int readSeconds, int writeSeconds)
    : url_(std::move(url)),
      connectSeconds_(connectSeconds),
      readSeconds_(readSeconds),
      writeSeconds_(writeSeconds) {
    while (!url_.empty() && url_.back() == '/') url_.pop_back();
}

void HttplibTransport::send(const std::string& method, const std::string& path, const std::string& token,
                            const std::string& body, Done done) {
    httplib::Client client(url_);
    client.set_connection_timeout(connectSeconds_, 0);
    client.set_read_timeout(readSeconds_, 0);
    client.set_write_timeout(writeSeconds_, 0);
    httplib::Headers headers;
    if (!token.empty()) headers.emplace("Authorization", "Bearer " + token);
    // Any method other than GET and PUT goes out as POST, and a GET leaves the body out.
    httplib::Result res = method == "GET"   ? client.Get(path, headers)
                          : method == "PUT" ? client.Put(path, headers, body, "application/json")
                                            : client.Post(path, headers, body, "application/json");
    ScoresAnswer answer;
    // A status such as 404 still counts as reached. Without a response there is no status or body
    // to read, and the answer keeps its defaults.
    if (res) {
        answer.reached = true;
        answer.status = res->status;
        answer.body = res->body;
    }
    done(answer);
}

std::unique_ptr<ScoresTransport> HttplibTransport::forOverlay(std::string url, bool headless) {
    if (headless) return std::make_unique<HttplibTransport>(std::move(url), 10, 10);
    // Two seconds to connect and four to read; writing keeps the default of ten.
    return std::make_unique<ThreadedTransport>(std::make_shared<HttplibTransport>(std::move(url), 2, 4));
}

}  // namespace numora::scores
