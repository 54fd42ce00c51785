import { defineCollection, z } from 'astro:content';
import { file, glob } from 'astro/loaders';

// Articles with their pictures beside them.
const blog = defineCollection({
  loader: glob({ pattern: '**/*.md', base: './src/content/blog' }),
  schema: ({ image }) =>
    z.object({
      title: z.string(),
      cover: image().optional(),
      coverAlt: z.string().optional(),
      gallery: z.array(z.object({ src: z.string(), alt: z.string().optional() })).optional(),
    }),
});

// Places, written in TOML.
const orte = defineCollection({
  loader: glob({ pattern: '**/*.toml', base: './src/content/orte' }),
  schema: z.object({ name: z.string(), bild: z.string().optional() }),
});

// The team in one data file.
const team = defineCollection({
  loader: file('src/data/team.json'),
  schema: z.object({ name: z.string(), photo: z.string().optional(), photoAlt: z.string().optional() }),
});

export const collections = { blog, orte, team };
