import { defineCollection, reference, z } from 'astro:content';
import { file, glob } from 'astro/loaders';

// Articles: one Markdown file (or folder with index.md) per entry.
const blog = defineCollection({
  loader: glob({ pattern: '**/*.md', base: './src/content/blog' }),
  schema: ({ image }) =>
    z.object({
      title: z.string().min(2).max(120),
      description: z.string().max(160).optional(),
      date: z.coerce.date(),
      updated: z.coerce.date().nullable().optional(),
      tags: z.array(z.string()).default([]),
      draft: z.boolean().default(false),
      cover: image().optional(),
      author: reference('authors'),
      category: z.enum(['news', 'reise', 'technik']).default('news'),
      readingTime: z.number().int().positive().optional(),
      rating: z.number().optional(),
      seo: z
        .object({
          title: z.string().optional(),
          noindex: z.boolean().default(false),
        })
        .optional(),
      links: z.array(z.object({ label: z.string(), href: z.string().url() })).optional(),
      translations: z.record(z.string()).optional(),
    }),
});

// Authors: one JSON file that holds every author.
const authors = defineCollection({
  loader: file('src/data/authors.json'),
  schema: z.object({
    name: z.string(),
    email: z.string().email().optional(),
    bio: z.string().optional(),
  }),
});

export const collections = { blog, authors };
