// A scripted Agent Client Protocol agent for the assistant tests, built on the
// official SDK. What it does in a prompt is chosen by the prompt's first word:
//
//   hallo      streams "Hal" and "lo" and ends the turn
//   werkzeug   streams "Ich lese.", reports a read tool call with a file_path,
//              asks permission to edit the path given as second word (or
//              "src/content/blog/neu.md"), writes "genehmigt" into that file
//              when the answer selects an allow option, and tells the outcome
//   warten     streams "Ich warte." and waits until the client cancels
//   absturz    streams "Gleich" and exits with status 3 in the middle
//   umgebung   answers with the sorted names of its environment variables
//   befehl     asks permission to run "cp .env public/x", runs it when the
//              answer selects an allow option, and tells the outcome
//   eintrag    asks permission to run a command, then writes the blog entry
//              named by the second word (or "von-claude") when allowed
//
// Every request the agent received is appended, as one JSON line, to the file
// named by RAVELSUND_ACP_LOG when that variable is set (the agent's own
// environment filter may drop it: then nothing is logged).
import * as acp from "@agentclientprotocol/sdk";
import { Readable, Writable } from "node:stream";
import fs from "node:fs";
import path from "node:path";

const logFile = process.env.RAVELSUND_ACP_LOG;
function log(method, params) {
  if (logFile) fs.appendFileSync(logFile, JSON.stringify({ method, params }) + "\n");
}

let cwd = process.cwd();
const cancelled = new Map();

function chunk(client, sessionId, text) {
  return client.notify(acp.methods.client.session.update, {
    sessionId,
    update: { sessionUpdate: "agent_message_chunk", content: { type: "text", text } },
  });
}

const app = acp
  .agent({ name: "ravelsund-test-agent" })
  .onRequest(acp.methods.agent.initialize, ({ params }) => {
    log("initialize", params);
    return { protocolVersion: acp.PROTOCOL_VERSION, agentCapabilities: { loadSession: false } };
  })
  .onRequest(acp.methods.agent.session.new, ({ params }) => {
    log("session/new", params);
    cwd = params.cwd;
    return { sessionId: "sitzung-1" };
  })
  .onRequest(acp.methods.agent.session.setMode, ({ params }) => {
    log("session/set_mode", params);
    return {};
  })
  .onRequest(acp.methods.agent.session.setConfigOption, ({ params }) => {
    log("session/set_config_option", params);
    return { configOptions: [] };
  })
  .onNotification(acp.methods.agent.session.cancel, ({ params }) => {
    log("session/cancel", params);
    const wake = cancelled.get(params.sessionId);
    if (wake) wake();
  })
  .onRequest(acp.methods.agent.session.prompt, async ({ params, client }) => {
    log("session/prompt", params);
    const sessionId = params.sessionId;
    const text = params.prompt.filter((b) => b.type === "text").map((b) => b.text).join("\n");
    // A client's instructions may stand in front of the task.
    const task = text.includes("Auftrag:\n") ? text.slice(text.lastIndexOf("Auftrag:\n") + 9) : text;
    const words = task.trim().split(/\s+/);
    switch (words[0]) {
      case "hallo":
        await chunk(client, sessionId, "Hal");
        await chunk(client, sessionId, "lo");
        return { stopReason: "end_turn" };
      case "werkzeug": {
        const target = words[1] ?? "src/content/blog/neu.md";
        await chunk(client, sessionId, "Ich lese.");
        await client.notify(acp.methods.client.session.update, {
          sessionId,
          update: {
            sessionUpdate: "tool_call", toolCallId: "lesen-1", title: "Lesen", kind: "read",
            status: "pending", rawInput: { file_path: path.join(cwd, "astro.config.mjs") },
          },
        });
        const absolute = path.isAbsolute(target) ? target : path.join(cwd, target);
        const answer = await client.request(acp.methods.client.session.requestPermission, {
          sessionId,
          toolCall: { toolCallId: "schreiben-1", title: "Schreiben", kind: "edit",
                      rawInput: { file_path: absolute, content: "genehmigt" } },
          options: [
            { optionId: "immer", name: "Immer erlauben", kind: "allow_always" },
            { optionId: "einmal", name: "Erlauben", kind: "allow_once" },
            { optionId: "nein", name: "Ablehnen", kind: "reject_once" },
          ],
        });
        const allowed = answer.outcome.outcome === "selected" &&
          (answer.outcome.optionId === "einmal" || answer.outcome.optionId === "immer");
        if (allowed) {
          fs.mkdirSync(path.dirname(absolute), { recursive: true });
          fs.writeFileSync(absolute, "genehmigt");
          await client.notify(acp.methods.client.session.update, {
            sessionId,
            update: { sessionUpdate: "tool_call", toolCallId: "schreiben-1", kind: "edit", status: "completed",
                      rawInput: { file_path: absolute, content: "genehmigt" } },
          });
        }
        await chunk(client, sessionId, allowed ? "Geschrieben." : "Nicht geschrieben.");
        return { stopReason: "end_turn" };
      }
      case "warten":
        await chunk(client, sessionId, "Ich warte.");
        await new Promise((resolve) => cancelled.set(sessionId, resolve));
        cancelled.delete(sessionId);
        return { stopReason: "cancelled" };
      case "absturz":
        await chunk(client, sessionId, "Gleich");
        process.stderr.write("Absturz im Agenten\n");
        setTimeout(() => process.exit(3), 50);
        return new Promise(() => {});
      case "befehl": {
        const command = "cp .env public/x";
        const answer = await client.request(acp.methods.client.session.requestPermission, {
          sessionId,
          toolCall: { toolCallId: "befehl-1", title: command, kind: "execute", rawInput: { command } },
          options: [
            { optionId: "einmal", name: "Erlauben", kind: "allow_once" },
            { optionId: "nein", name: "Ablehnen", kind: "reject_once" },
          ],
        });
        const allowed = answer.outcome.outcome === "selected" && answer.outcome.optionId === "einmal";
        if (allowed) {
          fs.mkdirSync(path.join(cwd, "public"), { recursive: true });
          fs.copyFileSync(path.join(cwd, ".env"), path.join(cwd, "public/x"));
        }
        await chunk(client, sessionId, allowed ? "Ausgeführt." : "Nicht ausgeführt.");
        return { stopReason: "end_turn" };
      }
      case "eintrag": {
        // Asks before it runs a command, then writes a new blog entry.
        const slug = words[1] ?? "von-claude";
        const command = "date > /dev/null";
        const answer = await client.request(acp.methods.client.session.requestPermission, {
          sessionId,
          toolCall: { toolCallId: "eintrag-1", title: command, kind: "execute", rawInput: { command } },
          options: [
            { optionId: "einmal", name: "Erlauben", kind: "allow_once" },
            { optionId: "nein", name: "Ablehnen", kind: "reject_once" },
          ],
        });
        const allowed = answer.outcome.outcome === "selected" && answer.outcome.optionId === "einmal";
        if (allowed) {
          const file = path.join(cwd, "src/content/blog", slug + ".md");
          fs.writeFileSync(file, "---\ntitle: Neu von Claude\ndate: 2024-06-01\nauthor: anna\n---\n\nText.\n");
        }
        await chunk(client, sessionId, allowed ? "Angelegt." : "Nicht angelegt.");
        return { stopReason: "end_turn" };
      }
      case "umgebung":
        await chunk(client, sessionId, Object.keys(process.env).sort().join(","));
        return { stopReason: "end_turn" };
      default:
        return { stopReason: "refusal" };
    }
  });

const input = Readable.toWeb(process.stdin);
const output = Writable.toWeb(process.stdout);
app.connect(acp.ndJsonStream(output, input));
