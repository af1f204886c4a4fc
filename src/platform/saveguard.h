// A save of the user's under way, from its file dialog to its last message. The waits of a save
// let the window's events in; meanwhile no other save or question may start inside it, so what
// a device does is held and taken up once the last save has ended.
#pragma once

#include <functional>
#include <utility>

class SaveRunning {
public:
    SaveRunning() { ++Count(); }
    ~SaveRunning() {
        if (--Count() == 0 && Ended()) Ended()();
    }
    SaveRunning(const SaveRunning&) = delete;
    SaveRunning& operator=(const SaveRunning&) = delete;

    static bool Now() { return Count() > 0; }
    // Called as the last running save ends (the window takes up what it held, later); returns
    // the one before. Only the GUI thread saves.
    static std::function<void()> SetEndedHook(std::function<void()> hook) {
        return std::exchange(Ended(), std::move(hook));
    }

private:
    static int& Count() {
        static int count = 0;
        return count;
    }
    static std::function<void()>& Ended() {
        static std::function<void()> hook;
        return hook;
    }
};
