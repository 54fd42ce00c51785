; Astro compiles a component's <script> as TypeScript. A <style lang="scss">
; is SCSS, any other <style> CSS. For one element the first pattern that
; matches decides. The front matter fence is parsed as TypeScript by the
; highlighter itself.

((script_element
  (raw_text) @injection.content)
 (#set! injection.language "typescript"))

((style_element
  (start_tag
    (attribute
      (attribute_name) @_attribute
      (quoted_attribute_value
        (attribute_value) @_value)))
  (raw_text) @injection.content)
 (#eq? @_attribute "lang")
 (#any-of? @_value "scss" "sass")
 (#set! injection.language "scss"))

((style_element
  (raw_text) @injection.content)
 (#set! injection.language "css"))
