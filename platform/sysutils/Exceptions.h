// The exception classes of the class library that the library raises and callers catch.
#pragma once

#include <stdexcept>
#include <string>

namespace vcl {

// Base of every exception the library raises; Message() is the text shown to the user.
class Exception : public std::runtime_error {
public:
    explicit Exception(const std::string& message) : std::runtime_error(message) {}
    std::string Message() const { return what(); }
};

#define VCL_DECLARE_EXCEPTION(Name, Base) \
    class Name : public Base {            \
    public:                               \
        using Base::Base;                 \
    }

VCL_DECLARE_EXCEPTION(EConvertError, Exception);      // malformed number or integer text
VCL_DECLARE_EXCEPTION(EListError, Exception);         // list index out of bounds
VCL_DECLARE_EXCEPTION(EInvalidOperation, Exception);  // operation not allowed in this state
VCL_DECLARE_EXCEPTION(EComponentError, Exception);    // bad or duplicate component name
VCL_DECLARE_EXCEPTION(EOutOfMemory, Exception);       // a size read from input is too large
VCL_DECLARE_EXCEPTION(EStreamError, Exception);
VCL_DECLARE_EXCEPTION(EFOpenError, EStreamError);     // a file cannot be opened
VCL_DECLARE_EXCEPTION(EFCreateError, EStreamError);   // a file cannot be created
VCL_DECLARE_EXCEPTION(EReadError, EStreamError);      // read past the end / malformed form file
VCL_DECLARE_EXCEPTION(EWriteError, EStreamError);
VCL_DECLARE_EXCEPTION(EClassNotFound, EReadError);    // form file names an unregistered class
VCL_DECLARE_EXCEPTION(EInvalidGraphic, Exception);    // unreadable or corrupt image file
VCL_DECLARE_EXCEPTION(EStringListError, EListError);  // string list index, duplicates, sorting
VCL_DECLARE_EXCEPTION(EBitsError, Exception);         // negative bit index
VCL_DECLARE_EXCEPTION(EVariantError, Exception);      // variant of a kind that cannot convert

} // namespace vcl
