# Writes OUT, a C++ file that holds each compiled catalogue (.qm) of LANGUAGES (from QM_DIR) as bytes, and
# text::compiledCatalogues() over them. Run at build time, after lrelease made the catalogues.
set(arrays "")
set(entries "")
foreach(lang IN LISTS LANGUAGES)
    file(READ "${QM_DIR}/keravon_${lang}.qm" hex HEX)
    string(LENGTH "${hex}" length)
    math(EXPR size "${length} / 2")
    string(REGEX REPLACE "([0-9a-f][0-9a-f])" "0x\\1," bytes "${hex}")
    string(REGEX REPLACE "(0x..,0x..,0x..,0x..,0x..,0x..,0x..,0x..,0x..,0x..,0x..,0x..,0x..,0x..,0x..,0x..,)" "\\1\n" bytes "${bytes}")
    string(APPEND arrays "const unsigned char k_${lang}[] = {\n${bytes}};\n")
    string(APPEND entries "    {\"${lang}\", k_${lang}, ${size}},\n")
endforeach()
file(WRITE "${OUT}.new" "// Made by the build from translations/*.ts (cmake/Catalogues.cmake); not to be edited.
#include \"text/Speech.hpp\"

namespace text {

namespace {

${arrays}
const Compiled kCatalogues[] = {
${entries}};

} // namespace

std::span<const Compiled> compiledCatalogues()
{
    return kCatalogues;
}

} // namespace text
")
file(COPY_FILE "${OUT}.new" "${OUT}" ONLY_IF_DIFFERENT)
file(REMOVE "${OUT}.new")
