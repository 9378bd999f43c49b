// Fake services that hold a request until the test lets it go, so that a run or a translation
// can be caught in the middle.
#pragma once

#include "support/fake_world.h"

#include <atomic>
#include <chrono>
#include <thread>

namespace vellumark::test {

// Counts each request in arrived, waits until released is set, then answers with reply.
inline Handler held_reply(std::atomic_int& arrived, const std::atomic_bool& released, Reply reply) {
    return [&arrived, &released, reply](const RecordedRequest&) {
        ++arrived;
        while (!released)
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        return reply;
    };
}

// Google answers every title with "<target>:" and the title; a title starting with "Held" is
// counted in held and waits until released is set.
inline void add_echo_translator(FakeWorld& world, std::atomic_int& held,
                                const std::atomic_bool& released) {
    world.route(
        "google_translate", "translate_a/single", [&held, &released](const RecordedRequest& r) {
            const std::string q = r.param("q");
            if (q.rfind("Held", 0) == 0) {
                ++held;
                while (!released)
                    std::this_thread::sleep_for(std::chrono::milliseconds(5));
            }
            return Reply::json(
                Json::array({Json::array({Json::array({r.param("tl") + ":" + q, q})})}).dump());
        });
}

} // namespace vellumark::test
