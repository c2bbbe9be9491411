// A string member that is empty nearly always, for records kept by the hundred thousand.
#pragma once

#include <iosfwd>
#include <memory>
#include <string>
#include <utility>

/// A string member that is empty nearly always (in a message, an address): one pointer in the
/// object, the text (when there is one) beside it. Reads as a `const std::string&`; copies
/// copy the text.
class RareString {
public:
    RareString() = default;
    RareString(const RareString& other) { *this = other; }
    RareString(RareString&&) noexcept = default;
    RareString& operator=(const RareString& other) {
        if (this != &other)
            Assign(other.str());
        return *this;
    }
    RareString& operator=(RareString&&) noexcept = default;
    RareString& operator=(const std::string& s) {
        Assign(s);
        return *this;
    }
    RareString& operator=(std::string&& s) {
        Assign(std::move(s));
        return *this;
    }
    RareString& operator=(const char* s) {
        Assign(std::string(s));
        return *this;
    }

    const std::string& str() const { return Text_ ? *Text_ : Empty(); }
    operator const std::string&() const { return str(); }
    bool empty() const { return !Text_ || Text_->empty(); }
    /// The text itself, to be changed in place (made, empty, when there is none); it stays
    /// where it is until the next assignment.
    std::string& Edit() {
        if (!Text_)
            Text_ = std::make_unique<std::string>();
        return *Text_;
    }
    size_t size() const { return str().size(); }
    void clear() { Text_.reset(); }

    friend bool operator==(const RareString& a, const RareString& b) { return a.str() == b.str(); }
    friend bool operator==(const RareString& a, const std::string& b) { return a.str() == b; }
    friend bool operator==(const RareString& a, const char* b) { return a.str() == b; }
    friend std::string operator+(const std::string& a, const RareString& b) { return a + b.str(); }
    friend std::string operator+(const char* a, const RareString& b) { return a + b.str(); }
    friend std::ostream& operator<<(std::ostream& out, const RareString& s);

private:
    static const std::string& Empty();
    void Assign(std::string s) {
        if (s.empty())
            Text_.reset();
        else if (Text_)
            *Text_ = std::move(s);
        else
            Text_ = std::make_unique<std::string>(std::move(s));
    }
    std::unique_ptr<std::string> Text_;
};
