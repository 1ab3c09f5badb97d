// A command listener that writes down every command it receives, in order.
#pragma once

#include <string>
#include <vector>

#include "core/CommandListener.hpp"

struct RecordingListener : CommandListener {
    std::vector<std::string> log;  ///< command names, oldest first

    void onUp() override { log.push_back("up"); }
    void onLeft() override { log.push_back("left"); }
    void onRight() override { log.push_back("right"); }
    void onDown() override { log.push_back("down"); }
    void onIdle() override { log.push_back("idle"); }
    void onAction() override { log.push_back("action"); }
    void onBack() override { log.push_back("back"); }
};
