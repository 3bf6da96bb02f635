// The JSON and VXON readers: a document either parses completely or is
// refused with a position inside the text; what parses is written back by
// our writers and must parse again to the same value.
#include "fuzz/fuzz_check.h"
#include "runtime/com/notation.h"

using namespace vardo::com;

namespace {

void Check(std::string_view text, Notation notation) {
  ParseError error;
  std::optional<Json> value = Parse(text, notation, &error);
  if (!value) {
    FUZZ_CHECK(error.line >= 1 && error.column >= 1, "a refused document names a line and column");
    FUZZ_CHECK(!error.message.empty(), "a refused document says why");
    return;
  }
  const std::string written = notation == Notation::json ? WriteJSONValue(*value) : WriteVXONValue(*value);
  std::optional<Json> again = Parse(written, notation, &error);
  FUZZ_CHECK(again.has_value(), "the writer's text parses again");
  FUZZ_CHECK(*again == *value, "the written value reads back equal");
  if (notation == Notation::json) {
    // Strict JSON is VXON too.
    std::optional<Json> asVxon = ParseVXON(text);
    FUZZ_CHECK(asVxon.has_value() && *asVxon == *value, "a JSON document reads the same as VXON");
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view text = fuzz::Text(data, size);
  Check(text, Notation::json);
  Check(text, Notation::vxon);
  return 0;
}
