#pragma once

// The result of an operation that can fail: its value, or an Error that says
// why in words a technician or the log can use. Depends on nothing but the
// standard library, so the platform layer below core returns it too.

#include <optional>
#include <string>
#include <type_traits>
#include <utility>
#include <variant>

namespace voradoriva::core {

struct Error {
    std::string message;  // human-readable, for the log or the screen
    int code = 0;         // the system's code (errno, GetLastError) where a caller tells cases apart; else 0
};

// Holds a T or an Error. Converts from either, so a function returns its
// value or `Error{"why"}`. value() and error() on the wrong side throw
// std::bad_variant_access: check has_value() (or the bool) first.
template <class T>
class Expected {
    static_assert(!std::is_reference_v<T> && !std::is_same_v<std::remove_cv_t<T>, Error>,
                  "Expected holds a plain value other than Error");

public:
    // Any value that converts to T, a derived pointer for a base one included.
    template <class U = T, typename = std::enable_if_t<std::is_convertible_v<U&&, T> &&
                                                       !std::is_same_v<std::remove_cvref_t<U>, Expected> &&
                                                       !std::is_same_v<std::remove_cvref_t<U>, Error>>>
    Expected(U&& value) : m_state(std::in_place_index<0>, std::forward<U>(value))
    {
    }
    Expected(Error error) : m_state(std::in_place_index<1>, std::move(error)) {}

    bool has_value() const noexcept { return m_state.index() == 0; }
    explicit operator bool() const noexcept { return has_value(); }

    T& value() & { return std::get<0>(m_state); }
    const T& value() const& { return std::get<0>(m_state); }
    T&& value() && { return std::get<0>(std::move(m_state)); }
    T* operator->() { return &value(); }
    const T* operator->() const { return &value(); }
    T& operator*() & { return value(); }
    const T& operator*() const& { return value(); }

    template <class U>
    T value_or(U&& fallback) const&
    {
        return has_value() ? value() : static_cast<T>(std::forward<U>(fallback));
    }

    const Error& error() const { return std::get<1>(m_state); }
    // The error's message, or empty when there is a value.
    std::string error_message() const { return has_value() ? std::string() : error().message; }

private:
    std::variant<T, Error> m_state;
};

// An operation without a value: success, or an Error. Default-constructed it
// is success, so `return {};` reports one.
template <>
class Expected<void> {
public:
    Expected() = default;
    Expected(Error error) : m_error(std::move(error)) {}

    bool has_value() const noexcept { return !m_error.has_value(); }
    explicit operator bool() const noexcept { return has_value(); }
    // Throws std::bad_variant_access on success, like Expected<T>::error().
    const Error& error() const
    {
        if (!m_error)
            throw std::bad_variant_access();
        return *m_error;
    }
    std::string error_message() const { return m_error ? m_error->message : std::string(); }

private:
    std::optional<Error> m_error;
};

}  // namespace voradoriva::core
