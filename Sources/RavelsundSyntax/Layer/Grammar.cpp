/*
 * Picks the tree-sitter grammar that parses a given language. The grammars are C libraries, so
 * their entry points are declared here with C linkage and found by the linker; a new language
 * needs both a declaration and a case below. Astro and HTML share one grammar and so one parse
 * table.
 */
#include "Layer/Grammar.h"

extern "C" {
const TSLanguage *tree_sitter_typescript(void);
const TSLanguage *tree_sitter_javascript(void);
const TSLanguage *tree_sitter_css(void);
const TSLanguage *tree_sitter_json(void);
const TSLanguage *tree_sitter_html(void);
const TSLanguage *tree_sitter_yaml(void);
const TSLanguage *tree_sitter_xml(void);
const TSLanguage *tree_sitter_scss(void);
const TSLanguage *tree_sitter_bash(void);
const TSLanguage *tree_sitter_toml(void);
}

namespace Ravelsund {

const TSLanguage *tsLanguage(SyntaxLanguage language)
{
    switch (language) {
    case SyntaxLanguage::astro:
    case SyntaxLanguage::html:
        return tree_sitter_html();
    case SyntaxLanguage::typescript:
        return tree_sitter_typescript();
    case SyntaxLanguage::javascript:
        return tree_sitter_javascript();
    case SyntaxLanguage::css:
        return tree_sitter_css();
    case SyntaxLanguage::json:
        return tree_sitter_json();
    case SyntaxLanguage::yaml:
        return tree_sitter_yaml();
    case SyntaxLanguage::xml:
        return tree_sitter_xml();
    case SyntaxLanguage::scss:
        return tree_sitter_scss();
    case SyntaxLanguage::bash:
        return tree_sitter_bash();
    case SyntaxLanguage::toml:
        return tree_sitter_toml();
    }
    // Reached only by a value no case names; without a default, a compiler can warn of a missing
    // one.
    return nullptr;
}

} // namespace Ravelsund
