; Shell commands in CI workflow files ("run:" of GitHub and Gitea Actions,
; "script:" of other CI services) are Bash.

(block_mapping_pair
  key: (flow_node) @_key
  value: (flow_node
    (plain_scalar
      (string_scalar) @injection.content))
  (#any-of? @_key "run" "script" "before_script" "after_script")
  (#set! injection.language "bash"))

; A block scalar starts with its indicator ("|" or ">"): skip it.
(block_mapping_pair
  key: (flow_node) @_key
  value: (block_node
    (block_scalar) @injection.content)
  (#any-of? @_key "run" "script" "before_script" "after_script")
  (#set! injection.language "bash")
  (#offset! @injection.content 0 1 0 0))
