// Lets Node 20 run the stand-ins' TypeScript sources directly:
//   node --import ./standin/loader/register.js standin/main.ts
// (Node 20 has no built-in type stripping; newer Node versions do.)
import { register } from "node:module";

register("./hooks.js", import.meta.url);
