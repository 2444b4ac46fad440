/*
 * Replays a Lua pattern call (find, match, gmatch or gsub) over its text without building any
 * results, so it can tell ahead of time whether the real matcher would recurse too deep or run
 * past the script's time. walk cuts the pattern at its first NUL and copies it, so the walker
 * always finds a terminator after the last item. walkCall then picks the plain search or the
 * pattern loop for the kind of call. Walker follows the engine's recursive matcher: match counts
 * depth around matchHere, every unit of work goes through step, and the three ways of stopping
 * early leave as thrown Stop values that walk turns into a Verdict. start must run before each
 * match attempt, while the step count carries over across all attempts of one call.
 */
#include "plugin/lua/LuaPatternWalk.h"

#include <algorithm>
#include <cctype>
#include <cstddef>
#include <cstring>
#include <string>

namespace Plugin::LuaPatternWalk {

namespace {

// Starts a class such as "%d", the frontier "%f", the balance "%b" and the back-references "%1" to
// "%9".
constexpr char escape = '%';
// startCapture treats an attempt to open one capture more than this as a malformed pattern.
constexpr int maxCaptures = 32;
// Length of a capture that is still open; endCapture searches for it to find the innermost open
// capture.
constexpr long long unfinished = -1;
// Length marker of a "()" position capture; matchCapture casts it to a huge size_t, so a
// back-reference to it never fits the text.
constexpr long long position = -2;
// Steps between two looks at the clock.
constexpr long long clockStride = 1 << 16;

// Where the walk ends early; `malformed` is where the engine raises its own error.
enum class Stop { tooDeep, expired, malformed };

// One walk over one text. The captures, depth and steps live here, and the clock schedule is
// shared by every match attempt the call makes.
class Walker {
public:
    Walker(std::string_view text, bool (*expired)())
        : begin_(text.data()), end_(text.data() + text.size()), expired_(expired)
    {
    }

    // Each nested match costs one level: with maxDepth 200, the 201st open call throws tooDeep. A
    // throw skips the decrement, which is harmless because start resets depth_ before the next
    // attempt.
    const char* match(const char* s, const char* p)
    {
        if (++depth_ > maxDepth) {
            throw Stop::tooDeep;
        }
        const char* result = matchHere(s, p);
        --depth_;
        return result;
    }

    // Clears the capture stack and depth for a new start position; steps_ and nextLook_ stay, so
    // the whole call draws on one time budget.
    void start()
    {
        level_ = 0;
        depth_ = 0;
    }

    // The clock is first asked once steps reach 65536, then again 65536 steps after each look. A
    // large amount counts as that many steps, so bulk comparisons are charged too.
    void step(long long amount = 1)
    {
        steps_ += amount;
        if (steps_ >= nextLook_) {
            nextLook_ = steps_ + clockStride;
            if (expired_()) {
                throw Stop::expired;
            }
        }
    }

    const char* begin() const { return begin_; }
    const char* end() const { return end_; }

private:
    // Returns the position just past one single-character class: two bytes for "%x", up to and
    // past the ']' for a set, one byte otherwise. The do-while consumes the first member before it
    // looks for ']', so in "[]]" the first ']' is a member of the set. A trailing '%' or an
    // unclosed set is malformed.
    static const char* classEnd(const char* p)
    {
        switch (*p++) {
        case escape:
            if (*p == '\0') {
                throw Stop::malformed;
            }
            return p + 1;
        case '[':
            if (*p == '^') {
                ++p;
            }
            do {
                if (*p == '\0') {
                    throw Stop::malformed;
                }
                if (*(p++) == escape && *p != '\0') {
                    ++p;
                }
            } while (*p != ']');
            return p + 1;
        default:
            return p;
        }
    }

    // A letter class tests its ctype; an upper-case letter gives the negated result, so "%D"
    // matches anything that "%d" rejects. Any other character after '%' matches only itself, as in
    // "%." matching '.'.
    static bool matchClass(int c, int cl)
    {
        bool result = false;
        switch (std::tolower(cl)) {
        case 'a':
            result = std::isalpha(c);
            break;
        case 'c':
            result = std::iscntrl(c);
            break;
        case 'd':
            result = std::isdigit(c);
            break;
        case 'l':
            result = std::islower(c);
            break;
        case 'p':
            result = std::ispunct(c);
            break;
        case 's':
            result = std::isspace(c);
            break;
        case 'u':
            result = std::isupper(c);
            break;
        case 'w':
            result = std::isalnum(c);
            break;
        case 'x':
            result = std::isxdigit(c);
            break;
        case 'z':
            result = c == 0;
            break;
        default:
            return cl == c;
        }
        return std::islower(cl) ? result : !result;
    }

    // p is at '[' and ec at the closing ']'. A leading '^' makes every hit return false. Example:
    // "[^0-9]" with '5' hits the range and returns false; with 'x' nothing hits and the function
    // returns true.
    static bool matchBracketClass(int c, const char* p, const char* ec)
    {
        bool sig = true;
        if (*(p + 1) == '^') {
            sig = false;
            ++p;
        }
        while (++p < ec) {
            if (*p == escape) {
                ++p;
                if (matchClass(c, static_cast<unsigned char>(*p))) {
                    return sig;
                }
            } else if (*(p + 1) == '-' && p + 2 < ec) {
                p += 2;
                if (static_cast<unsigned char>(*(p - 2)) <= c && c <= static_cast<unsigned char>(*p)) {
                    return sig;
                }
            } else if (static_cast<unsigned char>(*p) == c) {
                return sig;
            }
        }
        return !sig;
    }

    // ep is just past the class, so for a set ep - 1 is its closing ']'.
    static bool singleMatch(int c, const char* p, const char* ep)
    {
        switch (*p) {
        case '.':
            return true;
        case escape:
            return matchClass(c, static_cast<unsigned char>(*(p + 1)));
        case '[':
            return matchBracketClass(c, p, ep - 1);
        default:
            return static_cast<unsigned char>(*p) == c;
        }
    }

    // "%bxy" needs both x and y. Example: "%b()" on "(a(b))" counts 1, 2, 1, 0 and returns the
    // position past the last ')'. An unbalanced run returns null once the text ends, and every
    // byte scanned is one step.
    const char* matchBalance(const char* s, const char* p)
    {
        if (*p == '\0' || *(p + 1) == '\0') {
            throw Stop::malformed;
        }
        if (s >= end_ || *s != *p) {
            return nullptr;
        }
        const char open = *p;
        const char close = *(p + 1);
        int count = 1;
        while (++s < end_) {
            step();
            if (*s == close) {
                if (--count == 0) {
                    return s + 1;
                }
            } else if (*s == open) {
                ++count;
            }
        }
        return nullptr;
    }

    // Greedy repetition: first measures the longest run the class matches, then backs off one byte
    // at a time, trying the rest of the pattern after each length down to zero repeats. Each try
    // costs a step and one level of depth.
    const char* maxExpand(const char* s, const char* p, const char* ep)
    {
        ptrdiff_t i = 0;
        while (s + i < end_ && singleMatch(static_cast<unsigned char>(s[i]), p, ep)) {
            step();
            ++i;
        }
        for (; i >= 0; --i) {
            step();
            if (const char* result = match(s + i, ep + 1)) {
                return result;
            }
        }
        return nullptr;
    }

    // Lazy repetition: tries the rest of the pattern first, and consumes one more matching byte
    // only after that try fails.
    const char* minExpand(const char* s, const char* p, const char* ep)
    {
        for (;;) {
            step();
            if (const char* result = match(s, ep + 1)) {
                return result;
            }
            if (s < end_ && singleMatch(static_cast<unsigned char>(*s), p, ep)) {
                ++s;
            } else {
                return nullptr;
            }
        }
    }

    // The new capture is popped again if the rest fails, so the next alternative sees the stack as
    // it was before.
    const char* startCapture(const char* s, const char* p, long long what)
    {
        if (level_ >= maxCaptures) {
            throw Stop::malformed;
        }
        captures_[level_] = {s, what};
        ++level_;
        const char* result = match(s, p);
        if (result == nullptr) {
            --level_;
        }
        return result;
    }

    // Closes the innermost capture still open and reopens it if the rest of the pattern fails. A
    // ')' with no open capture is malformed.
    const char* endCapture(const char* s, const char* p)
    {
        int open = level_ - 1;
        while (open >= 0 && captures_[open].length != unfinished) {
            --open;
        }
        if (open < 0) {
            throw Stop::malformed;
        }
        captures_[open].length = s - captures_[open].start;
        const char* result = match(s, p);
        if (result == nullptr) {
            captures_[open].length = unfinished;
        }
        return result;
    }

    // Handles "%1" to "%9": "%0" gives index -1, and a capture that does not exist or is still
    // open makes the pattern malformed. The step charge is the compared length, capped at the text
    // that remains.
    const char* matchCapture(const char* s, int digit)
    {
        const int index = digit - '1';
        if (index < 0 || index >= level_ || captures_[index].length == unfinished) {
            throw Stop::malformed;
        }
        // A position capture compares as a huge length, as in the engines: it never matches.
        const auto length = static_cast<size_t>(captures_[index].length);
        step(static_cast<long long>(std::min<size_t>(length, static_cast<size_t>(end_ - s))));
        if (static_cast<size_t>(end_ - s) >= length && std::memcmp(captures_[index].start, s, length) == 0) {
            return s + length;
        }
        return nullptr;
    }

    // Consumes plain pattern items in a loop and recurses through match only where the matcher
    // branches, so depth grows with captures, quantifiers and alternatives, not with the length of
    // the pattern.
    const char* matchHere(const char* s, const char* p)
    {
        for (;;) {
            step();
            switch (*p) {
            case '(':
                // "()" captures only a position and goes on with the item after it.
                if (*(p + 1) == ')') {
                    return startCapture(s, p + 2, position);
                }
                return startCapture(s, p + 1, unfinished);
            case ')':
                return endCapture(s, p + 1);
            case '\0':
                return s;
            case '$':
                if (*(p + 1) == '\0') {
                    // '$' anchors only as the last pattern byte; anywhere else it falls through
                    // and matches a literal '$'.
                    return s == end_ ? s : nullptr;
                }
                break;
            case escape:
                if (*(p + 1) == 'b') {
                    s = matchBalance(s, p + 2);
                    if (s == nullptr) {
                        return nullptr;
                    }
                    // Skips "%b" and its two delimiter bytes.
                    p += 4;
                    continue;
                }
                // Frontier "%f[set]": the byte before the text start and the byte at the text end
                // both count as '\0'. The frontier matches where the previous byte is outside the
                // set and the current one is inside it.
                if (*(p + 1) == 'f') {
                    p += 2;
                    if (*p != '[') {
                        throw Stop::malformed;
                    }
                    const char* ep = classEnd(p);
                    const char previous = s == begin_ ? '\0' : *(s - 1);
                    const char current = s < end_ ? *s : '\0';
                    if (matchBracketClass(static_cast<unsigned char>(previous), p, ep - 1) ||
                        !matchBracketClass(static_cast<unsigned char>(current), p, ep - 1)) {
                        return nullptr;
                    }
                    p = ep;
                    continue;
                }
                if (std::isdigit(static_cast<unsigned char>(*(p + 1)))) {
                    s = matchCapture(s, static_cast<unsigned char>(*(p + 1)));
                    if (s == nullptr) {
                        return nullptr;
                    }
                    p += 2;
                    continue;
                }
                // Every other escape is a single class, handled below together with the plain
                // items.
                break;
            default:
                break;
            }
            const char* ep = classEnd(p);
            const bool matched = s < end_ && singleMatch(static_cast<unsigned char>(*s), p, ep);
            // The byte after the class decides repetition. '?' first tries the rest after one
            // matched byte, and if that fails it goes on without consuming anything.
            switch (*ep) {
            case '?':
                if (matched) {
                    if (const char* result = match(s + 1, ep + 1)) {
                        return result;
                    }
                }
                p = ep + 1;
                continue;
            case '*':
                return maxExpand(s, p, ep);
            case '+':
                return matched ? maxExpand(s + 1, p, ep) : nullptr;
            case '-':
                return minExpand(s, p, ep);
            default:
                if (!matched) {
                    return nullptr;
                }
                ++s;
                p = ep;
                continue;
            }
        }
    }

    // A capture's start in the text, and its length, or the unfinished or position marker.
    struct Capture {
        const char* start;
        long long length;
    };

    const char* begin_;
    const char* end_;
    bool (*expired_)();
    Capture captures_[maxCaptures]{};
    int level_ = 0;
    int depth_ = 0;
    long long steps_ = 0;
    long long nextLook_ = clockStride;
};

// The engines' plain search: the first byte by memchr, the rest by memcmp at each candidate.
void walkPlain(Walker& walker, const char* s, size_t length, std::string_view needle)
{
    // An empty needle, or one longer than the rest of the text, returns at once without charging
    // any work.
    if (needle.empty() || needle.size() > length) {
        return;
    }
    // The last start position at which the whole needle still fits in the text.
    const char* const last = s + (length - needle.size());
    while (s <= last) {
        const auto* found = static_cast<const char*>(std::memchr(s, needle.front(), last - s + 1));
        if (found == nullptr) {
            return;
        }
        // Charges the needle length plus one step for every 64 bytes that memchr skipped. Example:
        // a 4-byte needle found after skipping 128 bytes costs 6 steps. The first full hit ends
        // the walk, as find stops there.
        walker.step(static_cast<long long>(needle.size()) + (found - s) / 64);
        if (std::memcmp(found + 1, needle.data() + 1, needle.size() - 1) == 0) {
            return;
        }
        s = found + 1;
    }
}

// A find pattern with none of these bytes is searched plainly.
bool hasSpecials(std::string_view pattern)
{
    return pattern.find_first_of("^$*+?.([%-") != std::string_view::npos;
}

void walkCall(Walker& walker, const Request& request, std::string_view pattern)
{
    const auto length = static_cast<long long>(request.text.size());
    // Converts init to a 0-based offset and clamps it into the text. Example with length 10: init
    // -3 gives 7, init 0 gives -1 and is clamped to 0, and init 20 gives 19 and is clamped to 10.
    long long init = request.init < 0 ? length + request.init : request.init - 1;
    init = std::clamp<long long>(init, 0, length);
    if (request.call == Call::find && (request.plain || !hasSpecials(pattern))) {
        // The plain search compares the whole pattern, NULs included.
        walkPlain(walker, walker.begin() + init, static_cast<size_t>(length - init), request.pattern);
        return;
    }
    const char* p = pattern.data();
    bool anchor = false;
    // gmatch keeps a leading '^' in the pattern, where matchHere reads it as a literal byte.
    if (request.call != Call::gmatch && *p == '^') {
        anchor = true;
        ++p;
    }
    // gmatch and gsub always start at the beginning of the text; init moves only find and match.
    const char* s = walker.begin() + (request.call == Call::gmatch || request.call == Call::gsub ? 0 : init);
    if (request.call == Call::gsub) {
        long long replaced = 0;
        // Makes at most maxReplacements matches. An empty match, or no match, moves on by one
        // byte, and an anchored pattern stops after the first attempt wherever it lands.
        while (replaced < request.maxReplacements) {
            walker.start();
            const char* e = walker.match(s, p);
            if (e != nullptr) {
                ++replaced;
            }
            if (e != nullptr && e > s) {
                s = e;
            } else if (s < walker.end()) {
                ++s;
            } else {
                break;
            }
            if (anchor) {
                break;
            }
        }
        return;
    }
    // find and match stop at the first hit. gmatch goes on after each hit, moving one byte past an
    // empty one. s may equal end(), so an empty match at the very end is still tried.
    for (;;) {
        walker.start();
        const char* e = walker.match(s, p);
        if (e != nullptr) {
            if (request.call != Call::gmatch) {
                return;
            }
            s = e > s ? e : s + 1;
        } else {
            ++s;
        }
        if (s > walker.end() || anchor) {
            return;
        }
    }
}

} // namespace

// A malformed pattern returns fine, because the engine raises its own error at the same point when
// the call then runs.
Verdict walk(const Request& request, bool (*expired)())
{
    // The engines read the pattern as a C string.
    const std::string_view pattern = request.pattern.substr(0, request.pattern.find('\0'));
    // The walk reads one byte past a pattern item, as the engines read their terminator.
    const std::string copy(pattern);
    Walker walker(request.text, expired);
    try {
        walkCall(walker, request, copy);
    } catch (Stop stop) {
        switch (stop) {
        case Stop::tooDeep:
            return Verdict::tooDeep;
        case Stop::expired:
            return Verdict::expired;
        case Stop::malformed:
            return Verdict::fine;
        }
    }
    return Verdict::fine;
}

} // namespace Plugin::LuaPatternWalk
