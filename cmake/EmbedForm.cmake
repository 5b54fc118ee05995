# Turns one form file into a .cpp that registers its text as a form resource.
# Called by zyn_embed_forms with -DINPUT=<file.form> -DOUTPUT=<file.cpp> -DNAME=<resource name>.
file(READ "${INPUT}" hex HEX)
string(REGEX REPLACE "([0-9a-f][0-9a-f])" "'\\\\x\\1'," bytes "${hex}")
file(WRITE "${OUTPUT}.tmp"
"// Generated from ${NAME}.form by zyn_embed_forms; edit the form file instead.
#include \"classes/Filer.h\"

namespace {
const char text[] = {
    ${bytes}'\\0'};
struct Registrar {
    Registrar() { vcl::RegisterFormResource(\"${NAME}\", text); }
} registrar;
} // namespace

// The text itself: a unit that calls this pulls the form into a static link as well.
const char* vcl_form_${NAME}() { return text; }
")
# Touch the output only when it changed, so unchanged forms do not rebuild.
execute_process(COMMAND ${CMAKE_COMMAND} -E copy_if_different "${OUTPUT}.tmp" "${OUTPUT}")
file(REMOVE "${OUTPUT}.tmp")
