// Message content benchmark of the real program (run by
// bench/content_program.sh): a click on a cached channel of 50 mixed content
// messages (polls, checklists, albums, files, stickers, call records, link
// previews, all with reaction chips) to its first rows painted, against the
// same click on a channel of 50 text messages, alternating in one run of the
// program. Target: the mixed channel within 2x the text one. Prints figures;
// asserts nothing. "Painted" is described in conversationProbe.ts.
import { afterAll, beforeAll, it } from "vitest";

import { addHistoryChannel, SEED, startStandins, type Standins } from "../../standin/index.ts";
import { localRunOptions } from "../../standin/options.ts";
import { PERSONAL_TENANT_ID } from "../../standin/records.ts";
import { patternPng } from "../../standin/storage/backgrounds.ts";
import type { World } from "../../standin/world/world.ts";
import { signInThroughBrowser, waitForChannels } from "../harness/appShell.js";
import { waitForBridge } from "../harness/bridge.js";
import { installTestBrowser } from "../harness/browser.js";
import { sleep, waitFor } from "../harness/wait.js";
import type { WebDriverSession } from "../harness/webdriver.js";
import { useTestSession } from "../harness/vitest.js";
import { ConversationProbe, type ClickPainted } from "./conversationProbe.js";

const session = useTestSession();
const RUNS = Number(process.env.RUNS ?? 10);
const COUNT = 50;
const COST_TARGET = 2;
const SPACING_MS = 90_000;

let standins: Standins;
let driven: WebDriverSession;
let probe: ConversationProbe;
let textChannel = "";
let mixedChannel = "";

const itemSelector = (channelId: string) => `.channel-list .channel-item[data-channel-id="${channelId}"]`;
const idsOf = (channelId: string) => (standins.world.channelMessages.get(channelId) ?? []).map((m) => m.id);

/** Small pictures in storage, so the image cells load real bytes. */
function publishPictures(): string[] {
  const paths: string[] = [];
  for (let i = 0; i < 6; i++) {
    const path = `chat/bench/picture-${i}.png`;
    const ink: [number, number, number] = [40 * i, 120, 200 - 30 * i];
    standins.control.putStorageObject(
      path,
      "image/png",
      patternPng(64, (x, y) => (x + y + i) % 9 < 4, ink, [250, 250, 250]),
    );
    paths.push(path);
  }
  return paths;
}

type Shape = Pick<Parameters<World["addMessageAt"]>[0], "type" | "content" | "attachments" | "metadata">;

/** The n-th content message: every kind in turn. */
function mixedShape(n: number, pictures: readonly string[], senderIsAlice: boolean): Shape {
  const picture = (k: number) => ({
    id: `00000000-0000-4000-8000-${String(n * 10 + k).padStart(12, "0")}`,
    type: "image",
    mime_type: "image/png",
    original_url: pictures[(n + k) % pictures.length] ?? "",
    thumbnail_url: "",
    filename: `picture-${k}.png`,
    size: 2048,
    width: 640,
    height: 480,
  });
  switch (n % 7) {
    case 0:
      return {
        type: "poll",
        content: `Lunch on day ${n}?`,
        attachments: [],
        metadata: {
          question: `Lunch on day ${n}?`,
          options: ["Noodles", "Rice", "Salad"],
          multiple: false,
          votes: { [SEED.users.bob]: [1] },
        },
      };
    case 1:
      return {
        type: "checklist",
        content: `Release ${n}`,
        attachments: [],
        metadata: {
          title: `Release ${n}`,
          items: [
            { id: "a", text: "Tag the build" },
            { id: "b", text: "Write the notes" },
            { id: "c", text: "Tell the team" },
          ],
          checks: { a: { user_id: SEED.users.bob, at: new Date().toISOString() } },
          created_by: senderIsAlice ? SEED.users.alice : SEED.users.bob,
        },
      };
    case 2:
      return { type: "album", content: "", attachments: [0, 1, 2, 3, 4].map(picture), metadata: null };
    case 3:
      return {
        type: "file",
        content: "",
        attachments: [
          {
            id: `00000000-0000-4000-9000-${String(n).padStart(12, "0")}`,
            type: "file",
            mime_type: "application/pdf",
            original_url: `chat/bench/report-${n}.pdf`,
            thumbnail_url: "",
            filename: `report-${n}.pdf`,
            size: 1_572_864,
          },
        ],
        metadata: null,
      };
    case 4:
      return {
        type: "sticker",
        content: "🙂",
        attachments: [],
        metadata: { sticker_id: `s-${n}`, pack_id: "bench-pack", image_url: pictures[n % pictures.length] ?? "" },
      };
    case 5:
      return {
        type: "system",
        content: "",
        attachments: [],
        metadata: {
          system_type: "call",
          call_type: n % 2 ? "video" : "audio",
          connected: true,
          duration: 65 + n,
          caller_id: SEED.users.bob,
          callee_id: SEED.users.alice,
        },
      };
    default:
      return {
        type: "text",
        content: `Have a look at https://example.org/articles/${n} before the meeting.`,
        attachments: [],
        metadata: {
          link_preview: {
            url: `https://example.org/articles/${n}`,
            title: `Article ${n}`,
            description: "A longer description of the article that runs over a couple of lines in the card.",
            site_name: "Example",
          },
        },
      };
  }
}

function addMixedChannel(world: World): string {
  const { alice, bob, carol } = SEED.users;
  const pictures = publishPictures();
  const end = Date.now() - 60_000;
  const channel = world.addChannel(
    {
      type: "group",
      name: "Bench content",
      owner_id: alice,
      tenant_id: PERSONAL_TENANT_ID,
      created_at: new Date(end - (COUNT + 1) * SPACING_MS).toISOString(),
    },
    [bob, carol],
  );
  for (let n = 0; n < COUNT; n++) {
    const sender = n % 3 === 0 ? alice : bob;
    const message = world.addMessageAt(
      { channel_id: channel.id, sender_id: sender, reply_to_id: null, ...mixedShape(n, pictures, sender === alice) },
      new Date(end - (COUNT - n) * SPACING_MS).toISOString(),
    );
    message.reactions.set("👍", new Set([bob]));
    if (n % 2 === 0) message.reactions.set("🔥", new Set([alice, carol]));
  }
  for (const member of channel.members.values()) member.last_read_at = new Date(end).toISOString();
  return channel.id;
}

function addTextChannel(world: World): string {
  const id = addHistoryChannel(world, COUNT);
  // The same chips as the mixed channel, so the two differ only in what the bubbles hold.
  for (const message of world.channelMessages.get(id) ?? []) {
    message.reactions.set("👍", new Set([SEED.users.bob]));
  }
  return id;
}

beforeAll(async () => {
  const { ports, ...options } = localRunOptions(SEED.users.alice);
  standins = await startStandins({ ...options, ports });
  textChannel = addTextChannel(standins.world);
  mixedChannel = addMixedChannel(standins.world);
  installTestBrowser(session().home);
  driven = await session().openProgram();
  await waitForBridge(driven);
  await signInThroughBrowser(driven);
  await waitForChannels(
    driven,
    (rows) => [textChannel, mixedChannel].every((id) => rows.some((row) => row.id === id)),
    "the channels",
  );
  probe = new ConversationProbe(driven);
  await probe.install();
}, 180_000);

afterAll(async () => {
  if (driven) await session().closeProgram(driven);
  await standins?.stop();
});

function median(values: number[]): number {
  const sorted = [...values].sort((a, b) => a - b);
  const mid = Math.floor(sorted.length / 2);
  if (sorted.length === 0) return NaN;
  return sorted.length % 2 ? (sorted[mid] ?? NaN) : ((sorted[mid - 1] ?? NaN) + (sorted[mid] ?? NaN)) / 2;
}

const ms = (value: number) => (Number.isFinite(value) ? value.toFixed(1) : "-");

async function open(channelId: string): Promise<ClickPainted> {
  const ids = idsOf(channelId).slice(-COUNT);
  const painted = await probe.click(itemSelector(channelId), ids);
  await waitFor(async () => (await probe.listState())?.last === `msg-${ids.at(-1) ?? ""}`, {
    timeoutMs: 30_000,
    intervalMs: 50,
    what: "the newest row",
  });
  return painted;
}

it("prints the time from a click to the first rows painted, content against text", async () => {
  // Opened twice each first: their newest pages are in the cache and every renderer has drawn once.
  for (const id of [textChannel, mixedChannel, textChannel, mixedChannel]) {
    await open(id);
    await sleep(800);
  }
  const costs = { text: [] as number[], mixed: [] as number[] };
  const frames = { text: [] as number[], mixed: [] as number[] };
  for (let run = 0; run < RUNS; run++) {
    for (const [kind, id] of [
      ["text", textChannel],
      ["mixed", mixedChannel],
    ] as const) {
      const click = await open(id);
      await sleep(700);
      if (click.painted === null) continue;
      costs[kind].push(click.painted - (click.start ?? 0));
      frames[kind].push(click.longestFrame);
    }
  }
  const ratio = median(costs.mixed) / median(costs.text);
  const rows = await probe.listState();
  console.log(
    [
      `content benchmark: ${COUNT} messages per channel, ${RUNS} clicks each`,
      `  text channel:    median ${ms(median(costs.text))} ms, longest frame median ${ms(median(frames.text))} ms`,
      `  content channel: median ${ms(median(costs.mixed))} ms, longest frame median ${ms(median(frames.mixed))} ms`,
      `  content / text:  ${Number.isFinite(ratio) ? ratio.toFixed(2) : "n/a"}x (${ratio <= COST_TARGET ? "within" : "above"} the ${COST_TARGET}x target)`,
      `  rows in the page at the end: ${rows?.rows ?? "?"}`,
    ].join("\n"),
  );
});
