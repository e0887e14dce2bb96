#pragma once

// The one rule for a song server, "http://host" or "http://host:port", as a
// player or a packager writes it. The build checks its built-in servers with
// it (at configure time, without Qt), and the game every server it is given.
// Whatever it lets through, QUrl takes as it is, so a server can never be
// refused later on other grounds.

#include <optional>
#include <string_view>

namespace songs {

struct ServerParts
{
    std::string_view host; // a name or IPv4 address, or an IPv6 address without its brackets
    int port = -1;         // -1: none given
};

namespace rule {

constexpr bool isDigit(char c) { return c >= '0' && c <= '9'; }
constexpr bool isHex(char c) { return isDigit(c) || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F'); }
constexpr bool isLetter(char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }
constexpr char lower(char c) { return c >= 'A' && c <= 'Z' ? char(c - 'A' + 'a') : c; }

// Labels of letters, digits, '_' and '-' (never at a label's ends), one to 63
// long, between single dots.
constexpr bool isHostName(std::string_view host)
{
    if (host.empty())
        return false;
    std::string_view::size_type start = 0;
    while (true) {
        const auto dot = host.find('.', start);
        const std::string_view label = host.substr(start, dot == std::string_view::npos ? host.npos : dot - start);
        if (label.empty() || label.size() > 63 || label.front() == '-' || label.back() == '-')
            return false;
        for (char c : label)
            if (!isLetter(c) && !isDigit(c) && c != '_' && c != '-')
                return false;
        if (dot == std::string_view::npos)
            return true;
        start = dot + 1;
    }
}

// Four numbers of 0 to 255 between dots, as the end of an IPv6 address holds
// them: without a leading zero, which QUrl refuses there (it could be read as
// octal).
constexpr bool isIPv4(std::string_view text)
{
    int parts = 0;
    std::string_view::size_type at = 0;
    while (true) {
        int value = 0;
        int digits = 0;
        const auto start = at;
        while (at < text.size() && isDigit(text[at])) {
            value = value * 10 + (text[at++] - '0');
            if (++digits > 3)
                return false;
        }
        if (digits == 0 || value > 255 || (digits > 1 && text[start] == '0'))
            return false;
        ++parts;
        if (at == text.size())
            return parts == 4;
        if (text[at++] != '.' || parts == 4)
            return false;
    }
}

// Eight groups of one to four hex digits, at most one "::" for a run of
// zero groups, and the last two groups may be written as an IPv4 address.
constexpr bool isIPv6(std::string_view text)
{
    int groups = 0;
    bool elided = false;
    std::string_view::size_type at = 0;
    if (text.substr(0, 2) == "::") {
        elided = true;
        at = 2;
        if (at == text.size())
            return true;
    } else if (!text.empty() && text.front() == ':') {
        return false;
    }
    while (true) {
        const auto end = text.find(':', at);
        const std::string_view group = text.substr(at, end == std::string_view::npos ? text.npos : end - at);
        if (end == std::string_view::npos && group.find('.') != std::string_view::npos) {
            if (!isIPv4(group))
                return false;
            groups += 2;
            break;
        }
        if (group.empty() || group.size() > 4)
            return false;
        for (char c : group)
            if (!isHex(c))
                return false;
        ++groups;
        if (end == std::string_view::npos)
            break;
        at = end + 1;
        if (at < text.size() && text[at] == ':') {
            if (elided)
                return false;
            elided = true;
            ++at;
            if (at == text.size())
                break;
        } else if (at == text.size()) {
            return false;
        }
    }
    return elided ? groups < 8 : groups == 8;
}

} // namespace rule

constexpr std::optional<ServerParts> readSongServer(std::string_view text)
{
    constexpr std::string_view scheme = "http://";
    if (text.size() < scheme.size())
        return std::nullopt;
    for (std::string_view::size_type i = 0; i < scheme.size(); ++i)
        if (rule::lower(text[i]) != scheme[i])
            return std::nullopt;
    text.remove_prefix(scheme.size());

    ServerParts parts;
    std::string_view rest;
    if (!text.empty() && text.front() == '[') {
        const auto close = text.find(']');
        if (close == std::string_view::npos || !rule::isIPv6(text.substr(1, close - 1)))
            return std::nullopt;
        parts.host = text.substr(1, close - 1);
        rest = text.substr(close + 1);
    } else {
        const auto colon = text.find(':');
        parts.host = text.substr(0, colon);
        if (!rule::isHostName(parts.host))
            return std::nullopt;
        rest = colon == std::string_view::npos ? std::string_view() : text.substr(colon);
    }
    if (rest.empty())
        return parts;
    if (rest.front() != ':' || rest.size() < 2 || rest.size() > 6)
        return std::nullopt;
    int port = 0;
    for (char c : rest.substr(1)) {
        if (!rule::isDigit(c))
            return std::nullopt;
        port = port * 10 + (c - '0');
    }
    if (port < 1 || port > 65535)
        return std::nullopt;
    parts.port = port;
    return parts;
}

} // namespace songs
