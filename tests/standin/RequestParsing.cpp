/*
 * Takes apart the pieces of an HTTP request that tests look into: percent escapes, header
 * parameters, URL-encoded forms and multipart bodies. parseMultipart() walks a body from delimiter
 * to delimiter, hands each header block to parsePartHeaders() and draws the name and file name
 * from it with headerParameter(), which splits at semicolons before it unquotes. The functions
 * keep no state between calls. Malformed input shows in the results: text left as it was, an empty
 * string, or a list of parts that ends early without complete being set.
 */
#include "RequestParsing.h"

#include <algorithm>
#include <cctype>

namespace tonvale::test::parsing
{
    namespace
    {
        // Gives -1 for anything but a hex digit, so callers check the sign before they calculate
        // with the result.
        int hexValue (char c)
        {
            if (c >= '0' && c <= '9')
                return c - '0';

            if (c >= 'a' && c <= 'f')
                return c - 'a' + 10;

            if (c >= 'A' && c <= 'F')
                return c - 'A' + 10;

            return -1;
        }

        // std::tolower is undefined for negative values other than EOF, and a char above 0x7F may
        // be negative, hence the inner cast.
        char lower (char c)
        {
            return static_cast<char> (std::tolower (static_cast<unsigned char> (c)));
        }

        // Strips spaces and tabs only. Text made of nothing else gives an empty string, before
        // npos can get into the arithmetic below.
        std::string trim (const std::string& text)
        {
            const auto first = text.find_first_not_of (" \t");

            if (first == std::string::npos)
                return {};

            const auto last = text.find_last_not_of (" \t");
            return text.substr (first, last - first + 1);
        }

        /** Splits at the semicolons that stand outside quotes. */
        std::vector<std::string> splitParameters (const std::string& value)
        {
            std::vector<std::string> pieces;
            std::string current;
            auto inQuotes = false;

            for (std::size_t i = 0; i < value.size(); ++i)
            {
                const auto c = value[i];

                // An escaped character is copied together with its backslash and stepped over, so
                // that an escaped quote does not end the quoted text. unquote() drops the
                // backslash later.
                if (inQuotes && c == '\\' && i + 1 < value.size())
                {
                    current += c;
                    current += value[++i];
                    continue;
                }

                if (c == '"')
                    inQuotes = ! inQuotes;

                if (c == ';' && ! inQuotes)
                {
                    pieces.push_back (trim (current));
                    current.clear();
                    continue;
                }

                current += c;
            }

            // No semicolon follows the last piece. It is added even when empty, so the result
            // holds at least one piece.
            pieces.push_back (trim (current));
            return pieces;
        }

        // Text without a quote at both ends comes back unchanged.
        std::string unquote (const std::string& value)
        {
            if (value.size() < 2 || value.front() != '"' || value.back() != '"')
                return value;

            std::string result;

            for (std::size_t i = 1; i + 1 < value.size(); ++i)
            {
                // The limit keeps the closing quote out of reach: a backslash just before it has
                // nothing left to escape and is kept.
                if (value[i] == '\\' && i + 2 < value.size())
                    ++i;

                result += value[i];
            }

            return result;
        }

        // Lines without a colon are skipped silently. Names stay exactly as they stand before the
        // colon, while values are trimmed.
        std::vector<HeaderField> parsePartHeaders (const std::string& block)
        {
            std::vector<HeaderField> headers;
            std::size_t start = 0;

            while (start < block.size())
            {
                auto end = block.find ("\r\n", start);

                if (end == std::string::npos)
                    end = block.size();

                const auto line = block.substr (start, end - start);
                const auto colon = line.find (':');

                if (colon != std::string::npos)
                    headers.emplace_back (line.substr (0, colon), trim (line.substr (colon + 1)));

                // After the last line end is block.size(), so start passes the size and the loop
                // stops.
                start = end + 2;
            }

            return headers;
        }
    }

    // plusIsSpace is for form data, where a plus stands for a space; with it off, a plus is an
    // ordinary character.
    std::string percentDecode (const std::string& text, bool plusIsSpace)
    {
        std::string result;
        result.reserve (text.size());

        for (std::size_t i = 0; i < text.size(); ++i)
        {
            const auto c = text[i];

            // Both digits must lie inside the text, so "%4" and "%zz" are copied as they stand.
            // "%C3" gives 12 * 16 + 3 = 195, a single byte, and UTF-8 sequences come together byte
            // by byte.
            if (c == '%' && i + 2 < text.size() && hexValue (text[i + 1]) >= 0 && hexValue (text[i + 2]) >= 0)
            {
                result += static_cast<char> (hexValue (text[i + 1]) * 16 + hexValue (text[i + 2]));
                i += 2;
            }
            else if (c == '+' && plusIsSpace)
            {
                result += ' ';
            }
            else
            {
                result += c;
            }
        }

        return result;
    }

    bool startsWithIgnoringCase (const std::string& text, const std::string& prefix)
    {
        // The size check has to come first, because std::equal reads as many characters of text as
        // prefix has.
        return text.size() >= prefix.size()
            && std::equal (prefix.begin(), prefix.end(), text.begin(),
                           [] (char a, char b) { return lower (a) == lower (b); });
    }

    bool equalsIgnoringCase (const std::string& a, const std::string& b)
    {
        return a.size() == b.size() && startsWithIgnoringCase (a, b);
    }

    // The first parameter of that name wins. A missing parameter and an empty one both return an
    // empty string; found tells them apart and may be null.
    std::string headerParameter (const std::string& headerValue, const std::string& parameterName, bool* found)
    {
        if (found != nullptr)
            *found = false;

        const auto pieces = splitParameters (headerValue);

        // The first piece is the value itself ("form-data", "multipart/form-data").
        for (std::size_t i = 1; i < pieces.size(); ++i)
        {
            // Only the first equals sign divides, so the value may contain more of them.
            const auto equals = pieces[i].find ('=');

            if (equals == std::string::npos)
                continue;

            if (equalsIgnoringCase (trim (pieces[i].substr (0, equals)), parameterName))
            {
                if (found != nullptr)
                    *found = true;

                return unquote (trim (pieces[i].substr (equals + 1)));
            }
        }

        return {};
    }

    // Order and repeated names are kept. "a=1&&b" gives a with "1" and b with an empty value; the
    // empty pair between the ampersands is dropped.
    std::vector<HeaderField> parseFormFields (const std::string& body)
    {
        std::vector<HeaderField> fields;

        if (body.empty())
            return fields;

        std::size_t start = 0;

        for (;;)
        {
            auto end = body.find ('&', start);

            if (end == std::string::npos)
                end = body.size();

            const auto pair = body.substr (start, end - start);

            if (! pair.empty())
            {
                // The split comes before the decoding, so escaped separators stay in the value:
                // "h%201%262" becomes "h 1&2".
                const auto equals = pair.find ('=');

                if (equals == std::string::npos)
                    fields.emplace_back (percentDecode (pair, true), std::string());
                else
                    fields.emplace_back (percentDecode (pair.substr (0, equals), true),
                                         percentDecode (pair.substr (equals + 1), true));
            }

            // After a trailing ampersand start equals body.size(), where find() gives npos and the
            // pair is empty, so the loop still ends here.
            if (end == body.size())
                break;

            start = end + 1;
        }

        return fields;
    }

    // On malformed or cut-off input the parts finished so far are returned and complete is not
    // set.
    MultipartBody parseMultipart (const std::string& body, const std::string& boundary)
    {
        MultipartBody result;

        if (boundary.empty())
            return result;

        const auto delimiter = "--" + boundary;

        // The first delimiter may follow a preamble; every later one follows a CRLF.
        std::size_t position;

        if (body.compare (0, delimiter.size(), delimiter) == 0)
            position = delimiter.size();
        else if (const auto found = body.find ("\r\n" + delimiter); found != std::string::npos)
            position = found + 2 + delimiter.size();
        else
            return result;

        // At the top of each pass position stands just behind a delimiter and never beyond
        // body.size(), where compare() would throw. Two hyphens there close the body; otherwise a
        // part follows.
        for (;;)
        {
            if (body.compare (position, 2, "--") == 0)
            {
                result.complete = true;
                return result;
            }

            // Transport padding may stand between a delimiter and its CRLF.
            while (position < body.size() && (body[position] == ' ' || body[position] == '\t'))
                ++position;

            // Also stops at a longer boundary that begins with the given one: for "abc", a line
            // "--abcd" leaves "d" here.
            if (body.compare (position, 2, "\r\n") != 0)
                return result;

            position += 2;

            const auto headersEnd = body.find ("\r\n\r\n", position);
            // A part without headers has its blank line at once. The search for a double CRLF
            // could miss it or find one inside the content.
            const auto emptyHeaders = body.compare (position, 2, "\r\n") == 0;

            if (headersEnd == std::string::npos && ! emptyHeaders)
                return result;

            RecordedPart part;
            std::size_t contentStart;

            if (emptyHeaders)
            {
                contentStart = position + 2;
            }
            else
            {
                part.headers = parsePartHeaders (body.substr (position, headersEnd - position));
                contentStart = headersEnd + 4;
            }

            // The CRLF before a delimiter belongs to the delimiter, so it is left out of the
            // content.
            const auto next = body.find ("\r\n" + delimiter, contentStart);

            // A part whose closing delimiter is missing is not recorded, as its content may be cut
            // off.
            if (next == std::string::npos)
                return result;

            part.content = body.substr (contentStart, next - contentStart);

            for (const auto& [name, value] : part.headers)
            {
                if (equalsIgnoringCase (name, "Content-Disposition"))
                {
                    part.name = headerParameter (value, "name");
                    // hasFileName follows the parameter's presence, so an empty file name still
                    // sets it.
                    part.fileName = headerParameter (value, "filename", &part.hasFileName);
                }
                else if (equalsIgnoringCase (name, "Content-Type"))
                {
                    part.contentType = value;
                }
            }

            result.parts.push_back (std::move (part));
            // next points at the CRLF, hence the 2. With the boundary "abc" the delimiter has 5
            // characters, and position moves to next + 7.
            position = next + 2 + delimiter.size();
        }
    }
}
