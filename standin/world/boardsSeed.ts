// The boards every stand-in run starts with, in the "General" channel of
// Northwind (owner Alice; Bob and Carol plain members): the default board
// "General" with three categories and 25 posts by all three of them, one an
// hour, the newest an hour before start, and the empty board "Notices".
// Ids are fixed (`SEED.boards`, `boardArticleId`) so that tests can name them.
import { BOARD_PICTURE, BOARD_PICTURE_SIZE } from "../storage/boardPictures.ts";
import { boardArticleId, SEED } from "./seed.ts";
import { addArticle, addBoard, addCategory, addComment } from "./boards.ts";
import type { BoardState, CommentRow, StoredAttachment } from "./boards.ts";
import type { World } from "./world.ts";

const HOUR_MS = 3_600_000;

type Author = "alice" | "bob" | "carol";
type Category = "news" | "questions" | "events" | null;

/** Post #1 first. */
const POSTS: readonly (readonly [title: string, author: Author, category: Category, content: string])[] = [
  ["Welcome to the General board", "alice", "news", "Post news, questions and events here."],
  ["Office hours over the holidays", "alice", "news", "We close at noon on Fridays in December."],
  ["Who has the projector remote?", "bob", "questions", "It was in room 2 last week."],
  ["Team lunch on Thursday", "carol", "events", "Noon at the harbour café.\nBring an appetite."],
  ["New coffee machine", "bob", null, "It makes oat milk foam now."],
  ["How do I book the small meeting room?", "carol", "questions", "The calendar will not let me."],
  ["Quarterly numbers are in", "alice", "news", "Up on last quarter, details on Monday."],
  ["Running club starts again", "bob", "events", "Tuesdays at six, from the front door."],
  ["Parking during the works", "carol", "news", "The back lot is closed until March."],
  ["Where are the spare chargers?", "bob", "questions", "Mine died in the middle of a call."],
  ["Book swap shelf", "carol", null, "Take one, leave one."],
  ["Fire drill next week", "alice", "events", "Wednesday morning, about 15 minutes."],
  ["Wi-Fi password changed", "alice", "news", "Ask at the front desk for the new one."],
  ["Can we get a second monitor?", "carol", "questions", "Asking for the whole design corner."],
  ["Board games night", "bob", "events", "Friday after work, snacks provided."],
  ["Lost: blue umbrella", "carol", null, "Left it by the lifts on Monday."],
  ["Holiday calendar published", "alice", "news", "Every public holiday of next year."],
  ["Is the gym discount still on?", "bob", "questions", "The form on the intranet is gone."],
  ["Volunteering day", "carol", "events", "Beach clean-up in May, sign up soon."],
  ["Printer on floor 3 fixed", "bob", "news", "It prints in colour again."],
  ["Desk plants need a home", "alice", null, "Three ferns looking for kind people."],
  ["Which tram is fastest from the station?", "carol", "questions", "The 4 or the 7?"],
  ["Summer party save the date", "bob", "events", "Last Friday of June."],
  ["Harbour picnic photos", "alice", "events", "A few pictures from Saturday."],
  ["Where do the spare office keys live?", "carol", "questions", "I locked myself out of the store room."],
];

const PICTURE: StoredAttachment = {
  original_url: SEED.boards.imagePath,
  type: "image",
  mime_type: "image/png",
  filename: "harbour-picnic.png",
  size: BOARD_PICTURE.length,
  width: BOARD_PICTURE_SIZE,
  height: BOARD_PICTURE_SIZE,
  thumbnail_url: "",
};

/** On the newest post: a thread three deep and a comment beside it. */
const COMMENTS: readonly (readonly [id: string, author: Author, parent: string | null, content: string])[] = [
  [SEED.boards.comments.keys, "alice", null, "In the drawer under the printer."],
  [SEED.boards.comments.printer, "carol", SEED.boards.comments.keys, "Which printer, the big one?"],
  [SEED.boards.comments.window, "alice", SEED.boards.comments.printer, "Yes, the big one by the window."],
  [SEED.boards.comments.borrowed, "bob", null, "I borrowed them yesterday, sorry. Back tomorrow."],
];

export function seedBoards(world: World, state: BoardState): void {
  const channelId = SEED.channels.teamGeneral;
  if (!world.channels.has(channelId)) return;
  const end = Date.now() - HOUR_MS;
  const at = (hoursBeforeEnd: number) => new Date(end - hoursBeforeEnd * HOUR_MS).toISOString();

  const general = addBoard(state, {
    id: SEED.boards.general,
    channel_id: channelId,
    name: "General",
    created_at: at(POSTS.length + 1),
  });
  addBoard(state, { id: SEED.boards.notices, channel_id: channelId, name: "Notices", created_at: at(POSTS.length) });
  const { categories } = SEED.boards;
  const categoryIds = {
    news: addCategory(state, general, "News", categories.news).id,
    questions: addCategory(state, general, "Questions", categories.questions).id,
    events: addCategory(state, general, "Events", categories.events).id,
  };

  POSTS.forEach(([title, author, category, content], index) => {
    const seq = index + 1;
    const article = addArticle(state, general, {
      id: boardArticleId(seq),
      title,
      content,
      category_id: category === null ? null : categoryIds[category],
      author_id: SEED.users[author],
      attachments: boardArticleId(seq) === SEED.boards.articles.withImage ? [{ ...PICTURE }] : [],
      created_at: at(POSTS.length - seq),
    });
    if (article.id !== SEED.boards.articles.threaded) return;
    COMMENTS.forEach(([id, commenter, parent, text], number) => {
      const comment: Omit<CommentRow, "article_id"> = {
        id,
        parent_id: parent,
        content: text,
        author_id: SEED.users[commenter],
        attachments: [],
        image_url: "",
        image_width: 0,
        image_height: 0,
        created_at: new Date(Date.parse(article.created_at) + (number + 1) * 5 * 60_000).toISOString(),
      };
      addComment(state, article, comment);
    });
  });
}
