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
//   werkzeuge  uses the tools given after the word as a JSON array of
//              {name, input}, one after the other, as the program decides
//              on them: a deny rule of its settings refuses, an allow rule
//              or a read or search inside the working folder allows, and
//              everything else is put to the permission prompt tool (the
//              MCP server of "--mcp-config", over HTTP). What is allowed
//              runs (Bash through /bin/sh, Write writes the file, Read
//              reads it); what is refused is reported as permission_denied.
//              Ends with the tool names and outcomes as the result text.
import process from "node:process";
import path from "node:path";
import fs from "node:fs";
import { execFileSync } from "node:child_process";

const write = (object) => process.stdout.write(JSON.stringify(object) + "\n");
const session = process.argv.includes("--resume")
  ? process.argv[process.argv.indexOf("--resume") + 1]
  : "cli-sitzung-1";

let prompt = "";
process.stdin.setEncoding("utf8");
process.stdin.on("data", (chunk) => (prompt += chunk));
const option = (name) => {
  const at = process.argv.indexOf(name);
  return at < 0 ? undefined : process.argv[at + 1];
};

// A settings rule's glob, relative to the working folder, as a pattern.
function globPattern(glob) {
  let out = "";
  for (let i = 0; i < glob.length; i++) {
    const c = glob[i];
    if (c === "*" && glob[i + 1] === "*" && glob[i + 2] === "/") { out += "(?:.*/)?"; i += 2; }
    else if (c === "*" && glob[i + 1] === "*") { out += ".*"; i += 1; }
    else if (c === "*") out += "[^/]*";
    else if (c === "?") out += "[^/]";
    else out += c.replace(/[.+^${}()|[\]\\]/g, "\\$&");
  }
  return new RegExp("^" + out + "$");
}

// "Tool" or "Tool(argument)" rules of the settings against one tool use.
function ruleMatches(rule, name, input) {
  const open = rule.indexOf("(");
  const tool = open < 0 ? rule : rule.slice(0, open);
  if (tool !== name) return false;
  if (open < 0) return true;
  const argument = rule.slice(open + 1, -1);
  if (name === "Bash") {
    const command = (input.command ?? "").trim();
    return argument.endsWith(" *") ? command.startsWith(argument.slice(0, -1)) : command === argument;
  }
  const file = input.file_path ?? input.path ?? input.notebook_path;
  if (!file) return false;
  const relative = path.relative(process.cwd(), path.resolve(process.cwd(), file));
  return globPattern(argument).test(relative);
}

const readOnly = new Set(["Read", "Glob", "Grep", "LS"]);
function insideWorkingFolder(input) {
  const file = input.file_path ?? input.path;
  if (!file) return true;
  const relative = path.relative(process.cwd(), path.resolve(process.cwd(), file));
  return !relative.startsWith("..") && !path.isAbsolute(relative);
}

// One call of the permission prompt tool over the MCP server's HTTP address.
async function askPromptTool(name, input, id) {
  const toolOption = option("--permission-prompt-tool");
  const configText = option("--mcp-config");
  if (!toolOption || !configText) return { behavior: "deny", message: "no permission prompt tool" };
  const [, serverName, toolName] = toolOption.match(/^mcp__(.+?)__(.+)$/);
  const config = JSON.parse(configText.trim().startsWith("{") ? configText : fs.readFileSync(configText, "utf8"));
  const server = config.mcpServers[serverName];
  let next = 1;
  const post = async (message) => {
    const response = await fetch(server.url, {
      method: "POST",
      headers: { ...server.headers, "Content-Type": "application/json", Accept: "application/json, text/event-stream" },
      body: JSON.stringify({ jsonrpc: "2.0", ...message }),
    });
    if (response.status === 202) return undefined;
    if (!response.ok) throw new Error("MCP " + response.status);
    return response.json();
  };
  await post({ id: next++, method: "initialize",
               params: { protocolVersion: "2025-03-26", capabilities: {}, clientInfo: { name: "claude-code", version: "0" } } });
  await post({ method: "notifications/initialized" });
  const listed = await post({ id: next++, method: "tools/list", params: {} });
  if (!listed.result.tools.some((tool) => tool.name === toolName)) throw new Error("no tool " + toolName);
  const answer = await post({ id: next++, method: "tools/call",
                              params: { name: toolName, arguments: { tool_name: name, input, tool_use_id: id } } });
  return JSON.parse(answer.result.content[0].text);
}

async function useTools(list) {
  const settings = JSON.parse(option("--settings") ?? "{}");
  const allow = settings.permissions?.allow ?? [];
  const deny = settings.permissions?.deny ?? [];
  const outcomes = [];
  let n = 0;
  for (const { name, input } of list) {
    const id = "w" + ++n;
    let decision;
    if (deny.some((rule) => ruleMatches(rule, name, input))) decision = { behavior: "deny", message: "deny rule" };
    else if (allow.some((rule) => ruleMatches(rule, name, input))) decision = { behavior: "allow" };
    else if (readOnly.has(name) && insideWorkingFolder(input)) decision = { behavior: "allow" };
    else decision = await askPromptTool(name, input, id);
    if (decision.behavior !== "allow") {
      write({ type: "system", subtype: "permission_denied", tool_use_id: id, tool_name: name });
      outcomes.push(name + ":nein");
      continue;
    }
    const used = decision.updatedInput ?? input;
    write({ type: "assistant", message: { content: [{ type: "tool_use", id, name, input: used }] } });
    if (name === "Bash") {
      try { execFileSync("/bin/sh", ["-c", used.command], { cwd: process.cwd(), stdio: "ignore" }); } catch {}
    } else if (name === "Write") {
      fs.mkdirSync(path.dirname(path.resolve(used.file_path)), { recursive: true });
      fs.writeFileSync(path.resolve(used.file_path), used.content ?? "");
    } else if (name === "Read") {
      try { fs.readFileSync(path.resolve(used.file_path)); } catch {}
    }
    outcomes.push(name + ":ja");
  }
  return outcomes.join(",");
}

process.stdin.on("end", async () => {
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
    case "werkzeuge": {
      const list = JSON.parse(prompt.trim().slice("werkzeuge".length));
      result(await useTools(list));
      break;
    }
    case "umgebung":
      answer(Object.keys(process.env).sort().join(","));
      result("");
      break;
    default:
      write({ type: "result", subtype: "error_during_execution", is_error: true, session_id: session });
  }
});
