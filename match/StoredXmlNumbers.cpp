#include "StoredXml.h"

#include <charconv>
#include <cmath>

// Numbers from outside input are read strictly: the framework's own conversions accept
// trailing junk, read junk as 0 and overflow on long exponents.
namespace StoredXml
{
namespace
{
    bool isDigit (char c) noexcept { return c >= '0' && c <= '9'; }

    // For text the converter found out of range: the decimal order of magnitude of its first
    // significant digit tells whether it lies beyond the largest double or below the smallest.
    bool liesBeyondTheLargest (const char* p, const char* end) noexcept
    {
        constexpr long long orderLimit = 1000000000000LL;
        long long order = 0;
        bool significant = false;

        for (; p < end && isDigit (*p); ++p)
            if (significant || *p != '0')
            {
                significant = true;
                ++order;
            }

        if (p < end && *p == '.')
            for (++p; p < end && isDigit (*p) && ! significant; ++p)
            {
                if (*p == '0')
                    --order;
                else
                    significant = true;
            }

        while (p < end && isDigit (*p))
            ++p;

        if (p < end && (*p == 'e' || *p == 'E'))
        {
            ++p;
            const auto negative = p < end && *p == '-';
            p += (p < end && (*p == '-' || *p == '+')) ? 1 : 0;
            long long exponent = 0;

            for (; p < end && isDigit (*p); ++p)
                exponent = std::min (orderLimit, exponent * 10 + (*p - '0'));

            order += negative ? -exponent : exponent;
        }

        return order > 0;
    }
} // namespace

double parseNumber (juce::StringRef text) noexcept
{
    const auto* start = text.text.getAddress();
    const auto* end = start + std::strlen (start);
    const auto negative = start < end && *start == '-';
    const auto* digits = start + (negative ? 1 : 0);

    // The converter also takes "inf", "nan" and their kin, which are no decimal numbers.
    if (digits == end || ! (isDigit (*digits) || *digits == '.'))
        return std::numeric_limits<double>::quiet_NaN();

    double value = 0.0;
    const auto [stop, error] = std::from_chars (start, end, value, std::chars_format::general);

    if (stop != end)
        return std::numeric_limits<double>::quiet_NaN();

    if (error == std::errc::result_out_of_range)
    {
        value = liesBeyondTheLargest (digits, end) ? std::numeric_limits<double>::infinity() : 0.0;
        return negative ? -value : value;
    }

    return error == std::errc() ? value : std::numeric_limits<double>::quiet_NaN();
}

double readNumber (const juce::XmlElement& element, juce::StringRef attributeName, double valueIfMissing) noexcept
{
    return element.hasAttribute (attributeName) ? parseNumber (element.getStringAttribute (attributeName)) : valueIfMissing;
}
} // namespace StoredXml
