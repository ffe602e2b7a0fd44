#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <utility>
#include <vector>

namespace Brindlemoor::Core {

// Handle of one subscription; 0 is never handed out.
using EventToken = std::uint64_t;

// Multicast event: listeners run synchronously in the order they were added.
// A listener may add or remove listeners (itself included) while the event is being raised:
// one added during a raise first runs at the next raise; one removed during a raise is not
// called any more, not even later in the same raise.
template <typename... Args>
class Event {
 public:
  using Handler = std::function<void(Args...)>;

  Event() = default;
  // Subscriptions belong to one event object; copying would duplicate or lose them.
  Event(const Event&) = delete;
  Event& operator=(const Event&) = delete;

  // Adds a listener and returns its token; an empty handler is not added and gives 0.
  EventToken Add(Handler handler) {
    if (!handler) return 0;
    const EventToken token = ++_lastToken;
    _entries.push_back(Entry{token, std::make_shared<Handler>(std::move(handler))});
    return token;
  }

  // Removes the listener of a token; false when the token is unknown or already removed.
  bool Remove(EventToken token) {
    for (std::size_t i = 0; i < _entries.size(); ++i) {
      if (_entries[i].Token != token || !_entries[i].Fn) continue;
      if (_raiseDepth > 0) {
        // Entries are only erased once no raise walks the list any more.
        _entries[i].Fn.reset();
        _needsCompaction = true;
      } else {
        _entries.erase(_entries.begin() + static_cast<std::ptrdiff_t>(i));
      }
      return true;
    }
    return false;
  }

  void RemoveAll() {
    if (_raiseDepth > 0) {
      for (auto& e : _entries) e.Fn.reset();
      _needsCompaction = true;
    } else {
      _entries.clear();
    }
  }

  // Whether anyone listens (cheap; lets a raiser skip building its arguments).
  bool HasListeners() const { return Count() > 0; }

  // Number of live listeners.
  std::size_t Count() const {
    std::size_t n = 0;
    for (const auto& e : _entries) n += e.Fn ? 1 : 0;
    return n;
  }

  void Raise(Args... args) {
    if (_entries.empty()) return;
    ++_raiseDepth;
    struct DepthGuard {
      Event* Self;
      ~DepthGuard() {
        if (--Self->_raiseDepth == 0 && Self->_needsCompaction) Self->Compact();
      }
    } guard{this};
    // Listeners added during this raise sit beyond `count` and wait for the next one.
    const std::size_t count = _entries.size();
    for (std::size_t i = 0; i < count; ++i) {
      // Hold the handler: the listener may remove itself, or grow the list, while it runs.
      std::shared_ptr<Handler> fn = _entries[i].Fn;
      if (fn) (*fn)(args...);
    }
  }

 private:
  struct Entry {
    EventToken Token;
    std::shared_ptr<Handler> Fn;  // empty once removed during a raise
  };

  void Compact() {
    std::erase_if(_entries, [](const Entry& e) { return !e.Fn; });
    _needsCompaction = false;
  }

  std::vector<Entry> _entries;
  EventToken _lastToken = 0;
  int _raiseDepth = 0;
  bool _needsCompaction = false;
};

}  // namespace Brindlemoor::Core
