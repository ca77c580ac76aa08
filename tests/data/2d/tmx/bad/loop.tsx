<tileset name="loop" tilewidth="16" tileheight="16"><tileset firstgid="50" source="loop.tsx"/><image source="../tiles.png"/></tileset>
