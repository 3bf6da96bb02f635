// Watchers of an object's properties: a setter notifies them with the
// property's name. A copy of an object starts with no watchers.
#pragma once

#include <functional>
#include <string_view>
#include <utility>
#include <vector>

namespace vardo::com {

class PropertyWatchers {
 public:
  using Handler = std::function<void(std::string_view property)>;

  PropertyWatchers() = default;
  PropertyWatchers(const PropertyWatchers&) {}
  PropertyWatchers& operator=(const PropertyWatchers&) { return *this; }
  PropertyWatchers(PropertyWatchers&&) noexcept {}
  PropertyWatchers& operator=(PropertyWatchers&&) noexcept { return *this; }

  // Returns an id for Remove().
  int Add(Handler h) {
    handlers_.emplace_back(++lastId_, std::move(h));
    return lastId_;
  }
  void Remove(int id) {
    std::erase_if(handlers_, [id](const auto& e) { return e.first == id; });
  }
  void Notify(std::string_view property) const {
    if (handlers_.empty()) return;
    auto copy = handlers_;  // a handler may remove itself
    for (const auto& [id, h] : copy) h(property);
  }
  bool empty() const { return handlers_.empty(); }

 private:
  std::vector<std::pair<int, Handler>> handlers_;
  int lastId_ = 0;
};

}  // namespace vardo::com
