// Emitter that builds a tree (internal to runtime_com).
#pragma once

#include <string>
#include <vector>

#include "runtime/com/objectmodel.h"

namespace vardo::com {

// Turns emitter calls into a Json tree. Begin pushes an open container, End pops it, and Put hands
// a finished value to the enclosing container or, with none open, to the root. Calls must balance,
// and Take comes last because it moves the root out.
class JsonBuilder final : public Emitter {
 public:
  void Null() override { Put(nullptr); }
  void Bool(bool b) override { Put(b); }
  void Int(std::int64_t v) override { Put(v); }
  void UInt(std::uint64_t v) override { Put(v); }
  void Double(double v) override { Put(v); }
  void Float(float v) override;
  void String(std::string_view s) override { Put(std::string(s)); }
  void Identifier(std::string_view name) override { Put(std::string(name)); }
  void BeginObject() override { stack_.push_back({Json::object(), {}}); }
  void Key(std::string_view key) override { stack_.back().key = std::string(key); }
  void EndObject() override { Close(); }
  void BeginArray() override { stack_.push_back({Json::array(), {}}); }
  void EndArray() override { Close(); }

  Json Take() { return std::move(root_); }

 private:
  struct Frame {
    Json value;
    std::string key;
  };
  void Put(Json v);
  // The frame is popped before Put, so that the value lands in its parent.
  void Close() {
    Json v = std::move(stack_.back().value);
    stack_.pop_back();
    Put(std::move(v));
  }
  std::vector<Frame> stack_;
  Json root_;
};

}  // namespace vardo::com
