import { defineCollection, z } from 'astro:content';
import { file, glob } from 'astro/loaders';

// News: one Markdown file (or folder with index.md) per entry.
const news = defineCollection({
  loader: glob({ pattern: '**/*.md', base: './src/content/news' }),
  schema: z.object({
    title: z.string().optional(),
    slug: z.any().optional(),
    date: z.coerce.date().optional(),
  }),
});

// Places: one YAML or TOML file per entry.
const orte = defineCollection({
  loader: glob({ pattern: '*.{yaml,toml}', base: './src/content/orte' }),
  schema: z.object({
    name: z.string(),
    plz: z.string().optional(),
  }),
});

// The team: one JSON file that holds every member, in the file's order.
const team = defineCollection({
  loader: file('src/data/team.json'),
  schema: z.object({
    name: z.string(),
    rolle: z.string().optional(),
  }),
});

// Navigation menus as trees.
const menus = defineCollection({
  loader: file('src/data/menus.json'),
  schema: z.object({
    title: z.string(),
    items: z.array(
      z.object({
        label: z.string(),
        href: z.string(),
        children: z.array(z.object({ label: z.string(), href: z.string() })).optional(),
      }),
    ),
  }),
});

// Notes: entries without a schema.
const notizen = defineCollection({
  loader: glob({ pattern: '*.md', base: './src/content/notizen' }),
});

export const collections = { news, orte, team, menus, notizen };
