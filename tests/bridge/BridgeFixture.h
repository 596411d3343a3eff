/*
 * Gives bridge tests a receiver that records outgoing messages and a list of the notifications
 * that come back. SetUp attaches the receiver and observes four names; each observer appends a
 * Posted, so the list keeps the order of arrival. A derived fixture calls this SetUp first and may
 * then attach a receiver of its own.
 */
#pragma once

#include <ostream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "bridge/MessageBridge.h"
#include "bridge/QuorelFWHelper.h"
#include "bridge/RecordingReceiver.h"
#include "engine/base/AutoreleasePool.h"
#include "engine/base/BoxedFloat.h"
#include "engine/base/NotificationCenter.h"
#include "support/EngineSandbox.h"

namespace bridgetest {

struct Posted {
    std::string name;
    bool hasObject;
    // Also 0 when the object is not a boxed float; hasObject still tells that case from a null
    // object.
    float value;  // the boxed float, 0 without one

    bool operator==(const Posted&) const = default;
};

// GoogleTest finds this by argument-dependent lookup, so it must stay in the namespace of Posted.
inline void PrintTo(const Posted& p, std::ostream* os) {
    *os << p.name << (p.hasObject ? " with " + std::to_string(p.value) : " without object");
}

// A clean bridge with a recording receiver attached, one helper, and a record of every
// notification the helper can post.
class BridgeTest : public ::testing::Test {
  protected:
    void SetUp() override {
        numora::MessageBridge::shared().setReceiver(&receiver);
        for (const char* name :
             {"bannerLoad", "unityAdsFetchCompleted", "unityAdsFetchFailed", "unityAdsRewardCallback"}) {
            std::string posted = name;
            engine::NotificationCenter::shared().addObserver(
                this, posted, [this, posted](engine::Ref* object) {
                    auto* box = dynamic_cast<engine::BoxedFloat*>(object);
                    notifications.push_back(Posted{posted, object != nullptr, box ? box->getValue() : 0.0f});
                });
        }
    }

    // The observers capture this, so they must go before the fixture is destroyed.
    void TearDown() override { engine::NotificationCenter::shared().removeAllObservers(this); }

    // Declared first, so it is built before the members below and destroyed after them.
    testsupport::EngineSandbox sandbox;
    numora::RecordingReceiver receiver;
    numora::QuorelFWHelper helper;
    std::vector<Posted> notifications;
};

}  // namespace bridgetest
