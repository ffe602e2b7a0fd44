#pragma once
// Every callback and click handler runs inside Guard: an exception becomes one line on stderr
// naming the object, the callback and the message, the error is counted, and the frame goes on.

#include <exception>
#include <functional>
#include <string>
#include <string_view>

namespace Brindlemoor::Engine {

class Component;

class ErrorBoundary {
public:
    // Runs fn; returns false when it threw (the error is already reported and counted).
    static bool Guard(std::string_view objectName, std::string_view callbackName, const std::function<void()>& fn);

    // The same for a component's callback; the report's name (object/Type) is built only on error,
    // so the per-frame cost is one try block.
    template <class F>
    static bool GuardComponent(const Component* c, const char* callbackName, F&& fn) {
        try {
            fn();
            return true;
        } catch (const std::exception& e) {
            ReportComponent(c, callbackName, e.what());
        } catch (...) {
            ReportComponent(c, callbackName, "unknown exception");
        }
        return false;
    }
    static void ReportComponent(const Component* c, const char* callbackName, const char* message);

    // Reports an error that did not come through Guard (same line format, same counter).
    static void Report(std::string_view objectName, std::string_view callbackName, std::string_view message);

    // Errors caught since the program started (or since ResetCount).
    static int Count();
    static void ResetCount();

    // The first line reported before the first frame was drawn: a failed start-up. The
    // application draws it in the window.
    static const std::string& StartupError();
    // true (the application opening) begins a new start-up and forgets the old message.
    static void SetStartupPhase(bool starting);

    // Last reported line, for tests.
    static const std::string& LastMessage();
};

}  // namespace Brindlemoor::Engine
