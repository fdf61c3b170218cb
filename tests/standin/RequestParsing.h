#pragma once

#include "StandInService.h"

#include <string>
#include <vector>

/* The stand-in reads bodies itself rather than through its HTTP library, whose multipart parser
   keeps the parts in a map and so loses their order. */
namespace tonvale::test::parsing
{
    /** Decodes %XX escapes (and "+" as a space, for form data); a "%" not followed by two
        hexadecimal digits stays as it is. */
    std::string percentDecode (const std::string& text, bool plusIsSpace);

    bool startsWithIgnoringCase (const std::string& text, const std::string& prefix);
    bool equalsIgnoringCase (const std::string& a, const std::string& b);

    /** The value of a parameter of a header value such as `form-data; name="x"` or
        `multipart/form-data; boundary=abc`, unquoted; empty when it is absent. */
    std::string headerParameter (const std::string& headerValue, const std::string& parameterName, bool* found = nullptr);

    /** The fields of an application/x-www-form-urlencoded body, in order. */
    std::vector<HeaderField> parseFormFields (const std::string& body);

    struct MultipartBody
    {
        std::vector<RecordedPart> parts;
        bool complete = false;
    };

    /** Splits a multipart body at the boundary, keeping the parts in order. A body that breaks
        off keeps the parts that were whole, and is not complete. */
    MultipartBody parseMultipart (const std::string& body, const std::string& boundary);
}
