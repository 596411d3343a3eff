#pragma once

#include <condition_variable>
#include <memory>
#include <mutex>
#include <utility>
#include <vector>

namespace numora::scores {

// A store's fixed set of database connections, each used by one call at a time: a call takes
// one for its length (a Lease), waiting while all are busy, and gives it back when it ends.
template <typename Connection>
class ConnectionPool {
  public:
    // A connection for the length of one call.
    class Lease {
      public:
        explicit Lease(ConnectionPool& pool) : pool_(pool), c_(pool.acquire()) {}
        ~Lease() { pool_.release(c_); }
        Lease(const Lease&) = delete;
        Lease& operator=(const Lease&) = delete;
        Connection* operator->() { return c_; }

      private:
        ConnectionPool& pool_;
        Connection* c_;
    };

    // Before any call is served: the pool owns the connection from here on.
    void add(std::unique_ptr<Connection> c) {
        free_.push_back(c.get());
        all_.push_back(std::move(c));
    }

  private:
    Connection* acquire() {
        std::unique_lock<std::mutex> lock(mutex_);
        available_.wait(lock, [this] { return !free_.empty(); });
        Connection* c = free_.back();
        free_.pop_back();
        return c;
    }
    void release(Connection* c) {
        {
            std::lock_guard<std::mutex> lock(mutex_);
            free_.push_back(c);
        }
        available_.notify_one();
    }

    std::vector<std::unique_ptr<Connection>> all_;
    std::vector<Connection*> free_;
    std::mutex mutex_;
    std::condition_variable available_;
};

}  // namespace numora::scores
