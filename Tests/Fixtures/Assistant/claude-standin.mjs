#!/usr/bin/env node
// A scripted stand-in for the Claude Code command-line program: it reads the
// prompt from standard input and prints "stream-json" lines as the program
// does. The prompt's first word chooses the script:
//
//   hallo      session start, the answer streamed in two pieces and whole,
//              a Read tool call, a refused Write, and a successful result
//   absturz    session start, one piece of text, a message on standard
//              error, then exit status 3 without a result line
//   laut       a message of 2,000 characters on standard error, exit status 1
//   still      no output at all, exit status 0
//   warten     session start, one piece of text, then waits to be ended
//   argumente  answers with its arguments as a JSON array
//   umgebung   answers with the sorted names of its environment variables
import process from "node:process";
import path from "node:path";

const write = (object) => process.stdout.write(JSON.stringify(object) + "\n");
const session = process.argv.includes("--resume")
  ? process.argv[process.argv.indexOf("--resume") + 1]
  : "cli-sitzung-1";

let prompt = "";
process.stdin.setEncoding("utf8");
process.stdin.on("data", (chunk) => (prompt += chunk));
process.stdin.on("end", () => {
  const word = prompt.trim().split(/\s+/)[0];
  if (word === "still") return;
  if (word === "laut") {
    process.stderr.write("a".repeat(1500) + "b".repeat(500) + "\n");
    process.exitCode = 1;
    return;
  }
  write({ type: "system", subtype: "init", session_id: session, model: "claude-test" });
  const delta = (text) =>
    write({ type: "stream_event", event: { type: "content_block_delta", delta: { type: "text_delta", text } } });
  const answer = (text) =>
    write({ type: "assistant", message: { content: [{ type: "text", text }] } });
  const result = (text) =>
    write({ type: "result", subtype: "success", result: text, session_id: session, duration_ms: 1500 });

  switch (word) {
    case "hallo":
      delta("Hal");
      delta("lo");
      write({
        type: "assistant",
        message: {
          content: [
            { type: "text", text: "Hallo" },
            { type: "tool_use", id: "t1", name: "Read", input: { file_path: path.join(process.cwd(), "astro.config.mjs") } },
          ],
        },
      });
      write({ type: "system", subtype: "permission_denied", tool_use_id: "t2", tool_name: "Write" });
      result("Fertig.");
      break;
    case "absturz":
      delta("Gleich");
      process.stderr.write("Absturz im Programm\n");
      process.exitCode = 3;
      break;
    case "warten":
      delta("Ich warte.");
      setInterval(() => {}, 1000);
      break;
    case "argumente":
      answer(JSON.stringify(process.argv.slice(2)));
      result("");
      break;
    case "umgebung":
      answer(Object.keys(process.env).sort().join(","));
      result("");
      break;
    default:
      write({ type: "result", subtype: "error_during_execution", is_error: true, session_id: session });
  }
});
