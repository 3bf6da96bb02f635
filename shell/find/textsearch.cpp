/*
 * Finds a needle in a byte buffer by testing two chosen needle bytes at many starts at once and
 * comparing the whole needle only where both fit. The TextMatcher constructor picks the two bytes,
 * Prepare sets the buffer view, and Find clamps the limit and passes on to FindCandidate, which
 * runs a block scan and finishes the last starts byte by byte. The buffer must stay alive from
 * Prepare to the last Find, since only a view is held. One process-wide flag selects the 32-byte
 * or 16-byte loops, for this search and for CountLineBreaks alike.
 */
#include "shell/find/textsearch.h"

#include <atomic>
#include <cstring>
#include <utility>

#if defined(__x86_64__) || defined(__i386__)
#include <immintrin.h>
#define VARDO_FIND_X86 1
#endif

namespace vide {

bool IsWordByte(unsigned char c) {
  return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_' || c >= 0x80;
}

std::string FoldCase(std::string_view text) {
  std::string out(text);
  for (char& c : out) c = FoldCase(c);
  return out;
}

bool ContainsIgnoreCase(std::string_view text, std::string_view part) {
  if (part.empty()) return true;
  if (part.size() > text.size()) return false;
  for (std::size_t i = 0; i + part.size() <= text.size(); ++i) {
    std::size_t k = 0;
    while (k < part.size() && FoldCase(text[i + k]) == FoldCase(part[k])) ++k;
    if (k == part.size()) return true;
  }
  return false;
}

namespace {

// Setting bit 0x20 turns an upper-case letter into its lower case, so one range test serves both.
// '[' becomes '{', just past 'z', and bytes from 0x80 keep their high bit, so neither passes.
bool IsAsciiLetter(unsigned char c) { return (c | 0x20) >= 'a' && (c | 0x20) <= 'z'; }

// How often a byte shows up in source text, roughly (higher: more often).
// The scan looks for the needle's two rarest bytes, so that it stops at as
// few false candidates as it can.
int Commonness(unsigned char c) {
  static const char* const byRank =  // most common first
      " etaoinsrlcdhupm_f(g)b;,y.=*v\n\t0x1kw->\"/:2{}TSEAR[]CIL#NOD&PM3F<'4B5+8U69H7!G%|WVYK\\^j?qzXJ@~`QZ$";
  // Space scores 255, 'e' 254, and the last listed byte is still far above the fallbacks of 40 and
  // 20. Using strlen leaves the terminator out, so a zero byte in the needle counts as unlisted.
  if (const void* p = std::memchr(byRank, c, std::strlen(byRank)))
    return 255 - static_cast<int>(static_cast<const char*>(p) - byRank);
  return c >= 0x80 ? 40 : 20;
}

#ifdef VARDO_FIND_X86
bool CpuHasAvx2() {
  __builtin_cpu_init();  // may run before the constructors that would do it
  return __builtin_cpu_supports("avx2") != 0;
}
std::atomic<bool> gAvx2{CpuHasAvx2()};
// Relaxed order is enough: the flag only picks between loops that give the same result and guards
// no other data.
bool HaveAvx2() { return gAvx2.load(std::memory_order_relaxed); }
#endif

}  // namespace

// Counts the bytes that are not of the form 10xxxxxx. "é" is C3 A9, of which only C3 counts,
// giving 1.
long long CountCharacters(std::string_view text) {
  long long n = 0;
  for (char c : text) n += (static_cast<unsigned char>(c) & 0xC0) != 0x80;
  return n;
}

#ifdef VARDO_FIND_X86
namespace {
// As below, 32 bytes at a time, two loads per step.
__attribute__((target("avx2"))) std::size_t CountLineBreaksAvx2(const char* data, std::size_t size, std::size_t& i) {
  std::size_t count = 0;
  const __m256i nl = _mm256_set1_epi8('\n'), zero = _mm256_setzero_si256();
  while (i + 64 <= size) {
    __m256i lanes = zero;
    // Each round can add 2 to a byte lane, so 127 rounds reach at most 254. One more could make
    // 256, which wraps to 0 and loses the count.
    for (int k = 0; k < 127 && i + 64 <= size; ++k, i += 64) {
      const __m256i a = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(data + i));
      const __m256i b = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(data + i + 32));
      // A matching byte compares to 0xFF, which is -1, so subtracting the result adds one to its
      // lane.
      lanes = _mm256_sub_epi8(lanes, _mm256_cmpeq_epi8(a, nl));
      lanes = _mm256_sub_epi8(lanes, _mm256_cmpeq_epi8(b, nl));
    }
    // The sum of differences against zero adds each group of eight lanes into a 64-bit number,
    // leaving four partial sums to add up.
    const __m256i sums = _mm256_sad_epu8(lanes, zero);
    count += static_cast<std::size_t>(_mm256_extract_epi64(sums, 0)) +
             static_cast<std::size_t>(_mm256_extract_epi64(sums, 1)) +
             static_cast<std::size_t>(_mm256_extract_epi64(sums, 2)) +
             static_cast<std::size_t>(_mm256_extract_epi64(sums, 3));
  }
  return count;
}
}  // namespace
#endif

// Goes from wide to narrow with one shared position. With AVX2, 100 bytes are taken as one step of
// 64, two of 16 and 4 single bytes.
std::size_t CountLineBreaks(const char* data, std::size_t size) {
  std::size_t count = 0, i = 0;
#ifdef VARDO_FIND_X86
  if (HaveAvx2()) count = CountLineBreaksAvx2(data, size, i);
  // Each byte lane counts up to 255 line breaks; then the lanes are summed.
  const __m128i nl = _mm_set1_epi8('\n'), zero = _mm_setzero_si128();
  while (i + 16 <= size) {
    __m128i lanes = zero;
    for (int k = 0; k < 255 && i + 16 <= size; ++k, i += 16) {
      const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(data + i));
      lanes = _mm_sub_epi8(lanes, _mm_cmpeq_epi8(v, nl));
    }
    const __m128i sums = _mm_sad_epu8(lanes, zero);
    count += static_cast<std::size_t>(_mm_cvtsi128_si64(sums)) +
             static_cast<std::size_t>(_mm_cvtsi128_si64(_mm_unpackhi_epi64(sums, sums)));
  }
#endif
  for (; i < size; ++i) count += data[i] == '\n';
  return count;
}

// With case kept, "size_t" yields 'z' (score 167, offset 2) as the first byte and '_' (239, offset
// 4) as the second. On equal scores the earlier offset stays.
TextMatcher::TextMatcher(std::string_view needle, bool matchCase, bool wholeWord)
    : needle_(matchCase ? std::string(needle) : FoldCase(needle)),
      matchCase_(matchCase),
      wholeWord_(wholeWord),
      never_(needle.empty() || needle.find_first_of("\r\n") != std::string_view::npos) {
  if (needle_.empty()) return;
  auto score = [&](unsigned char c) {
    // Ignoring case, both forms of a letter stop the scan, so its cost is the sum of the two.
    if (!matchCase_ && IsAsciiLetter(c)) return Commonness(c | 0x20) + Commonness(c & ~0x20);
    return Commonness(c);
  };
  std::size_t first = 0;
  for (std::size_t i = 1; i < needle_.size(); ++i)
    if (score(static_cast<unsigned char>(needle_[i])) < score(static_cast<unsigned char>(needle_[first]))) first = i;
  // The second: another byte where there is one (it tells more than the
  // same byte again), then the rarest.
  std::size_t second = first;
  auto key = [&](std::size_t i) {
    return std::pair(needle_[i] == needle_[first], score(static_cast<unsigned char>(needle_[i])));
  };
  // The pair compares false before true, so a differing byte wins even when it is common: "zza"
  // takes 'a' as its second. A one-byte needle keeps second equal to first, and both tests then
  // look at the same byte.
  for (std::size_t i = 0; i < needle_.size(); ++i)
    if (i != first && (second == first || key(i) < key(second))) second = i;
  offset1_ = first;
  offset2_ = second;
  byte1_ = static_cast<unsigned char>(needle_[first]);
  byte2_ = static_cast<unsigned char>(needle_[second]);
  // Only letters get the fold bit. A needle byte such as '[' would never be found with it, because
  // the haystack's '[' would turn into '{' before the comparison.
  fold1_ = !matchCase_ && IsAsciiLetter(byte1_) ? 0x20 : 0;
  fold2_ = !matchCase_ && IsAsciiLetter(byte2_) ? 0x20 : 0;
}

bool TextMatcher::UseWideScanForTesting(bool on) {
#ifdef VARDO_FIND_X86
  // Turning the flag on without processor support would run instructions that the processor lacks.
  // The flag holds for the whole process, not for one matcher.
  if (on && !CpuHasAvx2()) return false;
  gAvx2 = on;
  return true;
#else
  return !on;
#endif
}

const char* TextMatcher::ScanKind() {
#ifdef VARDO_FIND_X86
  return HaveAvx2() ? "avx2" : "sse2";
#else
  return "bytes";
#endif
}

// Looks at the whole prepared haystack, not at Find's limit, so an occurrence that ends exactly at
// the limit is still refused when a word byte follows it.
bool TextMatcher::WordBoundaryAt(std::size_t pos) const {
  if (pos > 0 && IsWordByte(static_cast<unsigned char>(hay_[pos - 1]))) return false;
  const std::size_t end = pos + needle_.size();
  if (end < hay_.size() && IsWordByte(static_cast<unsigned char>(hay_[end]))) return false;
  return true;
}

// Folds only the haystack side, as the constructor has already folded needle_. The caller must
// ensure that needle_.size() bytes are readable at `at`.
bool TextMatcher::MatchesAt(const char* at) const {
  if (matchCase_) return std::memcmp(at, needle_.data(), needle_.size()) == 0;
  for (std::size_t i = 0; i < needle_.size(); ++i)
    if (FoldCase(at[i]) != needle_[i]) return false;
  return true;
}

namespace {

#ifdef VARDO_FIND_X86
// Candidates among the starts [from, last]: where both chosen bytes sit at
// their offsets. Returns the first start whose whole needle matches.
template <typename Check>
__attribute__((target("avx2"))) std::size_t ScanAvx2(const char* hay, std::size_t from, std::size_t last,
                                                       std::size_t off1, unsigned char b1, unsigned char f1,
                                                       std::size_t off2, unsigned char b2, unsigned char f2,
                                                       const Check& check) {
  const __m256i want1 = _mm256_set1_epi8(static_cast<char>(b1)), or1 = _mm256_set1_epi8(static_cast<char>(f1));
  const __m256i want2 = _mm256_set1_epi8(static_cast<char>(b2)), or2 = _mm256_set1_epi8(static_cast<char>(f2));
#define VARDO_CANDIDATES(at)                                                                                       \
  _mm256_and_si256(                                                                                                \
      _mm256_cmpeq_epi8(                                                                                           \
          _mm256_or_si256(_mm256_loadu_si256(reinterpret_cast<const __m256i*>(hay + (at) + off1)), or1), want1),   \
      _mm256_cmpeq_epi8(                                                                                           \
          _mm256_or_si256(_mm256_loadu_si256(reinterpret_cast<const __m256i*>(hay + (at) + off2)), or2), want2))
  auto checkAll = [&](std::size_t at, unsigned mask) {
    // Clearing the lowest set bit each time tries starts in rising order: mask 0b10100 tests at +
    // 2, then at + 4. That makes the first hit the earliest one.
    for (; mask; mask &= mask - 1)
      if (check(at + static_cast<std::size_t>(__builtin_ctz(mask)))) return at + static_cast<std::size_t>(__builtin_ctz(mask));
    return std::string_view::npos;
  };
  std::size_t p = from;
  // Two steps at a time, with one test for both: candidates are rare.
  for (; p + 63 <= last; p += 64) {
    const __m256i a = VARDO_CANDIDATES(p), b = VARDO_CANDIDATES(p + 32);
    const __m256i any = _mm256_or_si256(a, b);
    if (_mm256_testz_si256(any, any)) continue;
    if (auto hit = checkAll(p, static_cast<unsigned>(_mm256_movemask_epi8(a))); hit != std::string_view::npos) return hit;
    if (auto hit = checkAll(p + 32, static_cast<unsigned>(_mm256_movemask_epi8(b))); hit != std::string_view::npos)
      return hit;
  }
  for (; p + 31 <= last; p += 32)
    if (auto hit = checkAll(p, static_cast<unsigned>(_mm256_movemask_epi8(VARDO_CANDIDATES(p))));
        hit != std::string_view::npos)
      return hit;
#undef VARDO_CANDIDATES
  return p;  // the caller goes on byte by byte from here
}

template <typename Check>
std::size_t ScanSse2(const char* hay, std::size_t from, std::size_t last, std::size_t off1, unsigned char b1,
                     unsigned char f1, std::size_t off2, unsigned char b2, unsigned char f2, const Check& check) {
  const __m128i want1 = _mm_set1_epi8(static_cast<char>(b1)), or1 = _mm_set1_epi8(static_cast<char>(f1));
  const __m128i want2 = _mm_set1_epi8(static_cast<char>(b2)), or2 = _mm_set1_epi8(static_cast<char>(f2));
  std::size_t p = from;
  // Runs only while all 16 starts are valid. Each load then ends at or before last + offset, which
  // lies inside the haystack because an offset is less than the needle's size.
  for (; p + 15 <= last; p += 16) {
    const __m128i v1 = _mm_or_si128(_mm_loadu_si128(reinterpret_cast<const __m128i*>(hay + p + off1)), or1);
    const __m128i v2 = _mm_or_si128(_mm_loadu_si128(reinterpret_cast<const __m128i*>(hay + p + off2)), or2);
    auto mask = static_cast<unsigned>(
        _mm_movemask_epi8(_mm_and_si128(_mm_cmpeq_epi8(v1, want1), _mm_cmpeq_epi8(v2, want2))));
    while (mask) {
      const std::size_t at = p + static_cast<std::size_t>(__builtin_ctz(mask));
      if (check(at)) return at;
      mask &= mask - 1;
    }
  }
  return p;
}
#endif

}  // namespace

// Starts in [from, end - size]; npos when none matches. A found start is
// returned as it is; a scan that ran out returns npos.
std::size_t TextMatcher::FindCandidate(const char* hay, std::size_t from, std::size_t end) const {
  const std::size_t n = needle_.size();
  // The size test comes first, since end - n would wrap around for a range shorter than the
  // needle.
  if (end < n || from > end - n) return std::string_view::npos;
  const std::size_t last = end - n;  // the last possible start
  std::size_t hit = std::string_view::npos;
  auto check = [&](std::size_t at) {
    // WordBoundaryAt indexes hay_ with the same position, so `hay` has to be the start of hay_.
    if (!MatchesAt(hay + at) || (wholeWord_ && !WordBoundaryAt(at))) return false;
    hit = at;
    return true;
  };
  std::size_t p = from;
#ifdef VARDO_FIND_X86
  // Loads reach at most `last + 31 + offset` < end: within the haystack.
  const std::size_t stop = HaveAvx2() ? ScanAvx2(hay, p, last, offset1_, byte1_, fold1_, offset2_, byte2_, fold2_, check)
                                      : ScanSse2(hay, p, last, offset1_, byte1_, fold1_, offset2_, byte2_, fold2_, check);
  // A scan returns a position both on a hit and when it runs out, so `hit`, set by check, tells
  // the two apart.
  if (hit != std::string_view::npos) return hit;
  p = stop;
#endif
  // Takes the starts too few to fill a block. For 100 bytes and a needle of 3, last is 97: AVX2
  // covers starts 0 to 95 and this loop tests 96 and 97.
  for (; p <= last; ++p) {
    if ((static_cast<unsigned char>(hay[p + offset1_]) | fold1_) != byte1_) continue;
    if ((static_cast<unsigned char>(hay[p + offset2_]) | fold2_) != byte2_) continue;
    if (check(p)) return p;
  }
  return std::string_view::npos;
}

std::size_t TextMatcher::Find(std::size_t from, std::size_t limit) const {
  if (never_) return std::string_view::npos;
  // Also turns the default npos into the haystack's size. A `from` beyond the last possible start
  // needs no test here, as FindCandidate answers npos for it.
  if (limit > hay_.size()) limit = hay_.size();
  return FindCandidate(hay_.data(), from, limit);
}

}  // namespace vide
